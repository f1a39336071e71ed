// The options of `tintaro-host render`, parsed from its arguments.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "host/errors/result.h"

namespace tintaro::host {

struct RenderOptions {
    std::string scene;  // empty: the built-in demo scene
    std::string output; // a path, or a pattern with one %d field
    std::string module; // empty: the module built beside the command
    int firstFrame = 0;
    int lastFrame = 0;
    int width = 640;
    int height = 480;
    int samples = 1; // per side of a pixel: samples x samples rays
    int jobs = 1;    // worker processes for the frames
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

struct FrameRange {
    int first = 0;
    int last = 0;
};
struct ImageSize {
    int width = 0;
    int height = 0;
};

// "A-B" or "N" as a frame range, 0 <= A <= B <= maxFrame.
Result<FrameRange> parseFrameRange(std::string_view text);
// "WxH", each side 1..maxImageSide and at most maxImagePixels in all.
Result<ImageSize> parseImageSize(std::string_view text);

} // namespace tintaro::host
