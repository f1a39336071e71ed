// The options of `tintaro-host render`, parsed from its arguments.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/errors/result.h"
#include "host/image/png_encoder.h"

namespace tintaro::host {

struct RenderOptions {
    std::string scene;          // empty: the built-in demo scene
    std::string output;         // a path, or a pattern with one %d field
    std::string module;         // empty: the module built beside the command
    std::vector<int> frames{0}; // ascending, each once
    int width = 640;
    int height = 480;
    int samples = 1;     // per side of a pixel: samples x samples rays
    int jobs = 1;        // worker processes for the frames
    bool resume = false; // skip frames whose picture is already whole
    PngCompression compression = PngCompression::standard;
    bool stats = false;
    bool dumpScene = false;
    bool help = false;
};

inline constexpr int maxImageSide = 16384;
inline constexpr long long maxImagePixels = 8192LL * 8192; // 192 MiB of RGB
inline constexpr int maxFrame = 1000000;
inline constexpr int maxSamples = 16;
inline constexpr int maxJobs = 64;

// The options in args; an error for a bad argument.
Result<RenderOptions> parseRenderOptions(std::span<const std::string_view> args);

struct ImageSize {
    int width = 0;
    int height = 0;
};

// Frames in the range syntax job engines use: items "N", "A-B" or "A-B:S"
// (every S-th frame from A to B) joined by commas, e.g. "1-100:2,150", with
// 0 <= A <= B <= maxFrame. Ascending, each frame once; a frame named twice
// is refused, as the syntax defines overlaps as errors.
Result<std::vector<int>> parseFrames(std::string_view text);
// frames (ascending) written back in that syntax, as short as runs and
// steps allow: {1,3,5,9} gives "1-5:2,9".
std::string framesText(const std::vector<int> &frames);
// "WxH", each side 1..maxImageSide and at most maxImagePixels in all.
Result<ImageSize> parseImageSize(std::string_view text);

} // namespace tintaro::host
