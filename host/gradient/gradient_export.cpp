#include "host/gradient/gradient_export.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string_view>

#include "host/gradient/spectrum_rule.h"
#include "host/image/png_encoder.h"

namespace tintaro::host::gradient {

namespace {

bool withAlpha(const Table &alpha) {
    return std::any_of(alpha.begin(), alpha.end(), [](const auto &e) { return e[0] != 255; });
}

std::string hex(const ExportStop &s, bool alpha) {
    char text[16];
    if (alpha)
        std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", s.rgb[0], s.rgb[1], s.rgb[2],
                      s.alpha);
    else
        std::snprintf(text, sizeof text, "#%02x%02x%02x", s.rgb[0], s.rgb[1], s.rgb[2]);
    return text;
}

// Enough digits that v / 255 reads back to v.
std::string unit(int v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", v / 255.0);
    return text;
}

std::string percent(int position) {
    return position == 0 || position == 100
               ? (position == 0 ? "0" : "1")
               : std::string(position < 10 ? "0.0" : "0.") + std::to_string(position);
}

// A name fit for an XML id and a ggr Name line.
std::string cleanName(const std::string &name) {
    std::string out;
    for (char c : name)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_')
            out += c;
    if (out.empty() || (out[0] >= '0' && out[0] <= '9') || out[0] == '-') out = "tintaro" + out;
    return out.substr(0, 64);
}

// Appends each part (piecewise appends keep GCC 12's -Wrestrict quiet at -O3).
template <class... Parts> void add(std::string &out, const Parts &...parts) {
    (out.append(std::string_view(parts)), ...);
}

std::string ggr(const std::vector<ExportStop> &stops, const std::string &name) {
    std::string out;
    add(out, "GIMP Gradient\nName: ", name, "\n", std::to_string(stops.size() - 1), "\n");
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        const ExportStop &l = stops[i], &r = stops[i + 1];
        char mid[32];
        std::snprintf(mid, sizeof mid, "%.6f", (l.position + r.position) / 200.0);
        add(out, percent(l.position), " ", mid, " ", percent(r.position));
        for (const ExportStop *s : {&l, &r})
            add(out, " ", unit(s->rgb[0]), " ", unit(s->rgb[1]), " ", unit(s->rgb[2]), " ",
                unit(s->alpha));
        add(out, " 0 0 0 0\n");
    }
    return out;
}

std::string svg(const std::vector<ExportStop> &stops, const std::string &name, bool alpha) {
    std::string out;
    add(out,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"32\" "
        "viewBox=\"0 0 256 32\">\n  <defs>\n    <linearGradient id=\"",
        name, "\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">\n");
    for (const ExportStop &s : stops) {
        add(out, "      <stop offset=\"", std::to_string(s.position), "%\" stop-color=\"",
            hex(s, false), "\"");
        if (alpha) add(out, " stop-opacity=\"", unit(s.alpha), "\"");
        add(out, "/>\n");
    }
    add(out, "    </linearGradient>\n  </defs>\n  <rect width=\"256\" height=\"32\" fill=\"url(#",
        name, ")\"/>\n</svg>\n");
    return out;
}

std::string css(const std::vector<ExportStop> &stops, bool alpha) {
    std::string out = "linear-gradient(to right";
    for (const ExportStop &s : stops) {
        out += ", ";
        out += hex(s, alpha);
        out += ' ';
        out += std::to_string(s.position);
        out += '%';
    }
    return out + ")\n";
}

std::string cpt(const std::vector<ExportStop> &stops, const std::string &name) {
    std::string out;
    add(out, "# ", name, "\n# COLOR_MODEL = RGB\n");
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        const ExportStop &l = stops[i], &r = stops[i + 1];
        char line[96];
        std::snprintf(line, sizeof line, "%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", l.position, l.rgb[0],
                      l.rgb[1], l.rgb[2], r.position, r.rgb[0], r.rgb[1], r.rgb[2]);
        out += line;
    }
    return out;
}

std::string csv(const Table &color, const Table &alpha, bool withA) {
    std::string out =
        withA ? "# 256 entries, r,g,b,a in 0..255\n" : "# 256 entries, r,g,b in 0..255\n";
    for (int e = 0; e < tableSize; ++e) {
        const int values[4] = {color[e][0], color[e][1], color[e][2], alpha[e][0]};
        for (int k = 0; k < (withA ? 4 : 3); ++k) {
            if (k > 0) out += ',';
            out += std::to_string(values[k]);
        }
        out += '\n';
    }
    return out;
}

std::vector<uint8_t> png(const Table &color, const Table &alpha) {
    constexpr int height = 16;
    std::vector<uint8_t> pixels(static_cast<std::size_t>(tableSize) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int e = 0; e < tableSize; ++e) {
            uint8_t *p = &pixels[(static_cast<std::size_t>(y) * tableSize + e) * 4];
            p[0] = color[e][0], p[1] = color[e][1], p[2] = color[e][2], p[3] = alpha[e][0];
        }
    const PngLayout layout{tableSize, height, 4, PngCompression::standard};
    Result<std::vector<uint8_t>> encoded = encodePng(layout, pixels.data());
    return encoded ? std::move(*encoded) : std::vector<uint8_t>{};
}

} // namespace

std::vector<ExportStop> exportStops(const MorphKey &key, int channel) {
    const auto colorPoints = pointsOf(key, channel),
               alphaPoints = pointsOf(key, channel + channelCount);
    const Table color = spectrumTable(channel, colorPoints);
    const Table alpha = spectrumTable(channel + channelCount, alphaPoints);
    std::set<int> positions;
    for (const auto *points : {&colorPoints, &alphaPoints})
        for (const SpectrumPoint &p : *points)
            if (p.active == 1) positions.insert(std::min<int>(p.position, maxPosition));
    // The table repeats the outer points' colours out to the ends; so do the stops.
    positions.insert(0);
    positions.insert(maxPosition);
    std::vector<ExportStop> stops;
    for (int p : positions) {
        const int e = entryOf(p);
        stops.push_back({p, {color[e][0], color[e][1], color[e][2]}, alpha[e][0]});
    }
    return stops;
}

bool exportFormatKnown(const std::string &format) {
    for (const char *f : {"ggr", "svg", "css", "cpt", "csv", "png"})
        if (format == f) return true;
    return false;
}

std::vector<uint8_t> exportGradient(const MorphKey &key, int channel, const std::string &format,
                                    const std::string &name) {
    const Table color = spectrumTable(channel, pointsOf(key, channel));
    const Table alpha =
        spectrumTable(channel + channelCount, pointsOf(key, channel + channelCount));
    const bool a = withAlpha(alpha);
    const std::vector<ExportStop> stops = exportStops(key, channel);
    const std::string id = cleanName(name);
    std::string text;
    if (format == "ggr") text = ggr(stops, id);
    if (format == "svg") text = svg(stops, id, a);
    if (format == "css") text = css(stops, a);
    if (format == "cpt") text = cpt(stops, id);
    if (format == "csv") text = csv(color, alpha, a);
    if (format == "png") return png(color, alpha);
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace tintaro::host::gradient
