#include "host/cli/gradient_report.h"

#include <cstdio>

#include "host/errors/result.h"
#include "host/scene/json_text.h"

namespace tintaro::host {
namespace {

using namespace gradient;

std::string hexColor(const FitPoint &p) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", p.rgb[0], p.rgb[1], p.rgb[2]);
    return text;
}

Json fitJson(const ChannelFit &fit, bool alpha) {
    Json points = Json::array();
    for (const FitPoint &p : fit.points) {
        Json point = {{"position", p.position}};
        if (alpha)
            point["alpha"] = p.rgb[0];
        else
            point["color"] = hexColor(p);
        points.push_back(point);
    }
    return {{"points", points},
            {"worst", fit.worst},
            {"mean", fit.mean},
            {"aboveNoticeable", fit.aboveNoticeable}};
}

template <class... Args> void appendf(std::string &out, const char *format, Args... args) {
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0) return;
    std::string line(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(line.data(), line.size(), format, args...);
    line.pop_back();
    out += line;
}

void fitText(std::string &out, const ChannelFit &fit, const char *what) {
    appendf(out, "%s points:\n", what);
    for (const FitPoint &p : fit.points) {
        if (what[0] == 'a')
            appendf(out, "  %3d  %3d\n", p.position, p.rgb[0]);
        else
            appendf(out, "  %3d  %s\n", p.position, hexColor(p).c_str());
    }
    appendf(out, "%s: worst %.4f, mean %.4f, %d of 256 entries above %.2f\n", what, fit.worst,
            fit.mean, fit.aboveNoticeable, noticeableDistance);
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
    fitText(out, import.color, "colour");
    if (import.alpha) fitText(out, *import.alpha, "alpha");
    for (const std::string &d : import.dropped)
        out += "dropped: " + escapeControls(d) + "\n";
    if (!report.written.empty()) out += "wrote " + escapeControls(report.written) + "\n";
    return out;
}

std::string importReportJson(const ImportReport &report) {
    const Import &import = report.import;
    Json out = {{"file", report.file},
                {"format", report.source.format},
                {"name", report.source.name},
                {"stopsAsGiven", import.stopsAsGiven},
                {"color", fitJson(import.color, false)}};
    out["alpha"] = import.alpha ? fitJson(*import.alpha, true) : Json();
    out["dropped"] = import.dropped;
    out["written"] = report.written.empty() ? Json() : Json(report.written);
    if (report.withinBound) out["withinBound"] = *report.withinBound;
    return readableJson(out) + "\n";
}

} // namespace tintaro::host
