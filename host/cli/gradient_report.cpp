/*
 * Turns the outcome of a gradient import into a report, as lines of text or as one JSON object.
 * Both public functions read the same ImportReport and split it alike: the colour fit goes through
 * fitText or fitJson, as single numbers when the import's scale is a value and as #rrggbb
 * otherwise, and an alpha fit follows when the import has one. The text path escapes the input's
 * strings as it appends them, while the JSON path stores them raw and leaves them to readableJson
 * at the end. No state is kept, and the caller prints the returned string.
 */
#include "host/cli/gradient_report.h"

#include <cstdio>

#include "host/errors/result.h"
#include "host/scene/json_text.h"

namespace tintaro::host {
namespace {

using namespace gradient;

// The buffer holds '#', six digits and the terminating NUL, so each channel must lie in 0..255:
// 255, 128, 0 gives "#ff8000", while a larger number would be cut short.
std::string hexColor(const FitPoint &p) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", p.rgb[0], p.rgb[1], p.rgb[2]);
    return text;
}

// A position 0..100 of a table entry, to one decimal.
std::string entryPercent(int e) {
    char text[16];
    // Dividing by tableSize - 1 makes the last entry read 100.0; in a table of 256, entry 51 gives
    // 5100 / 255 = 20.0.
    std::snprintf(text, sizeof text, "%.1f", e * 100.0 / (tableSize - 1));
    return text;
}

// For a scalar fit the number is taken from the first channel alone. Lost bands stay entry indices
// here, where fitText also gives them as percentages.
Json fitJson(const ChannelFit &fit, bool scalar) {
    Json points = Json::array();
    for (const FitPoint &p : fit.points) {
        Json point = {{"position", p.position}};
        if (scalar)
            point["value"] = p.rgb[0];
        else
            point["color"] = hexColor(p);
        points.push_back(point);
    }
    Json lost = Json::array();
    for (const LostBand &band : fit.lost)
        lost.push_back({{"first", band.first}, {"last", band.last}, {"worst", band.worst}});
    return {{"points", points},
            {"worst", fit.worst},
            {"mean", fit.mean},
            {"aboveNoticeable", fit.aboveNoticeable},
            {"lost", lost}};
}

// The arguments pass through C varargs, so a std::string has to be given as c_str().
template <class... Args> void appendf(std::string &out, const char *format, Args... args) {
    // The first pass only measures. For "abc" it returns 3, the buffer gets 4 bytes for the NUL,
    // and pop_back drops that byte again. An empty or failed format appends nothing.
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0) return;
    std::string line(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(line.data(), line.size(), format, args...);
    line.pop_back();
    out += line;
}

// what is "colour", "value" or "alpha"; from, for a value channel, what it took.
void fitText(std::string &out, const ChannelFit &fit, const std::string &what,
             const std::string &from) {
    appendf(out, "%s points%s:\n", what.c_str(), from.empty() ? "" : (", from " + from).c_str());
    const bool scalar = what != "colour";
    for (std::size_t i = 0; i < fit.points.size(); ++i) {
        const FitPoint &p = fit.points[i];
        // Two neighbouring points at one position are a hard jump; the second of them gets the
        // mark.
        const bool step = i > 0 && fit.points[i - 1].position == p.position;
        if (scalar)
            appendf(out, "  %3d  %3d%s\n", p.position, p.rgb[0], step ? "  (step)" : "");
        else
            appendf(out, "  %3d  %s%s\n", p.position, hexColor(p).c_str(), step ? "  (step)" : "");
    }
    appendf(out, "%s: worst %.4f, mean %.4f, %d of 256 entries above %.2f\n", what.c_str(),
            fit.worst, fit.mean, fit.aboveNoticeable, noticeableDistance);
    for (const LostBand &band : fit.lost)
        appendf(out, "%s lost: %s..%s %% (entries %d..%d), worst %.4f\n", what.c_str(),
                entryPercent(band.first).c_str(), entryPercent(band.last).c_str(), band.first,
                band.last, band.worst);
}

} // namespace

std::string importReportText(const ImportReport &report) {
    const Source &source = report.source;
    const Import &import = report.import;
    std::string out;
    const std::string name =
        source.name.empty() ? "" : " " + escapeControls(quotedInput(source.name));
    appendf(out, "%s: %s%s, %zu stop(s)%s\n", escapeControls(report.file).c_str(),
            escapeControls(source.format).c_str(), name.c_str(), source.stopCount,
            import.stopsAsGiven ? ", taken as they are" : "");
    if (!source.readAs.empty()) out += "read as: " + escapeControls(source.readAs) + "\n";
    if (import.colorScale == Scale::value)
        fitText(out, import.color, "value", componentName(import.component));
    else
        fitText(out, import.color, "colour", "");
    if (import.alpha) fitText(out, *import.alpha, "alpha", "");
    // The note is added only when some sample is not opaque, since alpha changes no weight
    // otherwise.
    if (!source.samples.empty() && !opaque(source.samples))
        out += "distances weigh each entry by its alpha; entries at alpha 1/255 or less do not "
               "count\n";
    for (const std::string &d : import.dropped)
        out += "dropped: " + escapeControls(d) + "\n";
    if (!report.written.empty()) out += "wrote " + escapeControls(report.written) + "\n";
    return out;
}

std::string importReportJson(const ImportReport &report) {
    const Source &source = report.source;
    const Import &import = report.import;
    Json out = {{"file", report.file},
                {"format", source.format},
                {"name", source.name},
                {"stopsAsGiven", import.stopsAsGiven},
                {"color", fitJson(import.color, import.colorScale == Scale::value)}};
    if (import.colorScale == Scale::value) out["valueFrom"] = componentName(import.component);
    // The alpha and written keys are present in each report, holding an empty Json() when there is
    // nothing to tell; valueFrom, readAs and withinBound are left out instead.
    out["alpha"] = import.alpha ? fitJson(*import.alpha, true) : Json();
    if (!source.readAs.empty()) out["readAs"] = source.readAs; // ids are the file's bytes
    out["dropped"] = import.dropped;
    out["written"] = report.written.empty() ? Json() : Json(report.written);
    if (report.withinBound) out["withinBound"] = *report.withinBound;
    return readableJson(out) + "\n";
}

} // namespace tintaro::host
