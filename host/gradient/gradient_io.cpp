// Choosing the reader by format, and straight linear sampling of stops.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "host/gradient/source.h"

namespace tintaro::host::gradient {

// Maps a file name to a format key, and the key to the reader that turns the bytes into a Source.
// An unrecognised extension gives an empty key, which readGradient then reports as an error. A
// successful result passes a finiteness check on its samples before it is returned; a reader's own
// error goes back unchanged. sampleLinear stands apart and turns stops into table entries.
std::string formatOfPath(const std::string &path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char &c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".ggr") return "ggr";
    if (extension == ".svg") return "svg";
    if (extension == ".css") return "css";
    if (extension == ".cpt") return "cpt";
    if (extension == ".csv" || extension == ".txt" || extension == ".tsv") return "csv";
    if (extension == ".png") return "png";
    return "";
}

Result<Source> readGradient(std::span<const uint8_t> bytes, const std::string &format,
                            const std::string &file, const ReadOptions &options) {
    // Exactly 16 MiB still passes; the shift by 20 turns the byte limit into the 16 of the
    // message.
    if (bytes.size() > maxInputBytes)
        return Error{file, "", "larger than " + std::to_string(maxInputBytes >> 20) + " MiB"};
    const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    // Keys match exactly, so "PNG" in capitals ends in the error branch.
    Result<Source> source =
        format == "png"   ? readPngStrip(bytes, file)
        : format == "ggr" ? readGgr(text, file, options)
        : format == "svg" ? readSvg(text, file, options)
        : format == "css" ? readCss(text, file, options)
        : format == "cpt" ? readCpt(text, file)
        : format == "csv"
            ? readTable(text, file)
            : Result<Source>(Error{file, "", "unknown gradient format " + quotedInput(format)});
    // Each reader refuses the numbers that would overflow, with their place; this is the last
    // guard that nothing non-finite reaches a fit or a report.
    if (source)
        for (const Rgba &c : source->samples)
            if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b) ||
                !std::isfinite(c.a))
                return Error{file, "", "the file's numbers do not stay finite once scaled"};
    return source;
}

Samples sampleLinear(const std::vector<Stop> &stops) {
    Samples samples{};
    // front() and back() below need at least one stop.
    if (stops.empty()) return samples;
    for (int e = 0; e < tableSize; ++e) {
        const double t = e / 255.0;
        // Kept when no segment holds t, that is, at or past the last stop.
        Rgba c = stops.back().color;
        if (t <= stops.front().position) {
            c = stops.front().color;
        } else {
            for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
                const double p0 = stops[i].position, p1 = stops[i + 1].position;
                // Half-open, so two stops at one position form an empty range and the division
                // below never sees a zero width. With stops at 0, 0.2, 0.2 and 1, entry 51 (t =
                // 0.2) takes the third stop's colour.
                if (!(t >= p0 && t < p1)) continue;
                const double w = (t - p0) / (p1 - p0);
                const Rgba &a = stops[i].color, &b = stops[i + 1].color;
                c = {a.r + (b.r - a.r) * w, a.g + (b.g - a.g) * w, a.b + (b.b - a.b) * w,
                     a.a + (b.a - a.a) * w};
                break;
            }
        }
        samples[e] = c;
    }
    return samples;
}

} // namespace tintaro::host::gradient
