// A gradient read from an outside file: sampled densely at the 256 table
// entries by its own format's rules, and, when it is exactly a linear sRGB
// gradient between stops, those stops, which the spectrum can then take as
// they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/errors/result.h"
#include "host/gradient/fit.h"

namespace tintaro::host::gradient {

struct Stop {
    double position = 0; // 0..1
    Rgba color;
};

struct Source {
    std::string format; // "ggr", "svg", ...
    std::string name;   // the gradient's own name or id, when it has one
    Samples samples{};
    // Set when the gradient is straight linear interpolation in sRGB (and
    // alpha) between these stops, by rising position.
    std::optional<std::vector<Stop>> linearStops;
    std::size_t stopCount = 0;        // stops or segment ends the file gave
    std::vector<std::string> dropped; // what the spectrum cannot hold
    std::string readAs;               // how the geometry was taken, where the format has one
};

// What the readers take besides the file.
struct ReadOptions {
    Rgba foreground{0, 0, 0, 1}; // .ggr endpoints of the foreground type
    Rgba background{1, 1, 1, 1};
    std::string id; // the SVG gradient to take
    // The CSS gradient line's length in px, which places length positions ("20px").
    std::optional<double> length;
};

// Limits on hostile input, shared by every reader.
inline constexpr std::size_t maxInputBytes = std::size_t{16} << 20;
inline constexpr std::size_t maxStops = 4096;
inline constexpr int maxNesting = 256;  // SVG element depth, CSS function depth
inline constexpr int maxHrefChain = 16; // SVG gradients linked in a row

// The readers. file names the input in errors, whose place is "line L,
// column C" of the fault.
Result<Source> readGgr(std::string_view text, const std::string &file, const ReadOptions &options);
Result<Source> readSvg(std::string_view text, const std::string &file, const ReadOptions &options);
Result<Source> readCss(std::string_view text, const std::string &file,
                       const ReadOptions &options = {});
Result<Source> readCpt(std::string_view text, const std::string &file);
Result<Source> readTable(std::string_view text, const std::string &file);
// largestAllocation, when given, learns the largest block libpng asked for.
Result<Source> readPngStrip(std::span<const uint8_t> bytes, const std::string &file,
                            std::size_t *largestAllocation = nullptr);

// The format a file name's extension names ("ggr", "svg", "css", "cpt",
// "csv", "png"; ".txt" and ".tsv" tables count as "csv"), or empty.
std::string formatOfPath(const std::string &path);

// Reads a file of any of the formats: format as formatOfPath gives it.
Result<Source> readGradient(std::span<const uint8_t> bytes, const std::string &format,
                            const std::string &file, const ReadOptions &options);

// Samples of stops under straight linear interpolation (before the first
// stop the first colour, after the last the last); stops by rising position.
Samples sampleLinear(const std::vector<Stop> &stops);

} // namespace tintaro::host::gradient
