// Fuzz target: the gradient command's report, as text and as JSON, of what
// a reader accepts from hostile bytes under a hostile file name. The first
// byte picks the format, the second the length of the file name that
// follows; the rest is the file. The fit is stood in for by points made
// from the stops (its search takes too long per input): the report's text
// comes from the file name, the reader's name, ids and what it dropped.
// Every report must be valid UTF-8 with no control byte but the line ends,
// and the JSON must parse.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/cli/gradient_report.h"
#include "host/errors/result.h"
#include "host/gradient/source.h"
#include "host/scene/json_input.h"

using namespace tintaro::host;
using namespace tintaro::host::gradient;
using tintaro::fuzz::require;

namespace {

// Valid UTF-8 with no control byte other than a line end.
bool plainLines(const std::string &text) {
    if (validUtf8(text) != text) return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\n') || byte == 0x7f;
    });
}

uint8_t toByte(double v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

ChannelFit standIn(const Source &source) {
    ChannelFit fit;
    if (source.linearStops)
        for (const Stop &s : *source.linearStops) {
            if (fit.points.size() == 6) break;
            fit.points.push_back({static_cast<int>(std::lround(s.position * 100)),
                                  {toByte(s.color.r), toByte(s.color.g), toByte(s.color.b)}});
        }
    if (fit.points.empty())
        fit.points = {{0, {toByte(source.samples[0].r), 0, 0}},
                      {100, {toByte(source.samples[255].r), 0, 0}}};
    fit.worst = source.samples[0].g;
    fit.mean = source.samples[255].b;
    return fit;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    static const char *const formats[] = {"ggr", "svg", "css", "cpt", "csv", "png"};
    const std::string format = formats[data[0] % 6];
    const std::size_t nameLength = std::min<std::size_t>(data[1], size - 2);
    const std::string file(reinterpret_cast<const char *>(data + 2), nameLength);
    const std::span<const uint8_t> bytes(data + 2 + nameLength, size - 2 - nameLength);
    const Result<Source> source = readGradient(bytes, format, file, ReadOptions{});
    if (!source) {
        require(plainLines(describe(source.error())), "a refusal that is not one plain line");
        return 0;
    }
    Import import;
    import.stopsAsGiven = source->linearStops.has_value();
    import.color = standIn(*source);
    import.dropped = source->dropped;
    import.dropped.push_back(source->name); // hostile text in every place it can go
    for (const std::optional<bool> bound : {std::optional<bool>(), std::optional<bool>(true)}) {
        const ImportReport report{file, *source, import, file, bound};
        require(plainLines(importReportText(report)), "a text report that is not plain lines");
        const std::string json = importReportJson(report);
        require(plainLines(json), "a JSON report that is not plain lines");
        const Json parsed = Json::parse(json, nullptr, false);
        require(!parsed.is_discarded() && parsed.is_object(), "a JSON report that does not parse");
        require(parsed["file"] == validUtf8(file), "the file's name not as escaped");
        require(parsed["name"] == validUtf8(source->name), "the gradient's name not as escaped");
    }
    return 0;
}
