/*
 * Writes one channel of a morph key as a gradient file in one of six formats. The key's points are
 * turned into a colour table and an opacity table, and exportStops reduces both to one list of
 * stops counted in half entries: an even half is a table entry, an odd one a step just above an
 * entry, given as two stops at the same half. The ggr, svg, css and cpt writers work from that
 * list, css also filling in from the tables, while csv and png write the tables directly.
 */
#include "host/gradient/gradient_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "host/gradient/spectrum_rule.h"
#include "host/image/png_encoder.h"

namespace tintaro::host::gradient {

namespace {

// Opacity is a scalar spectrum, so the first component is enough. The result decides whether svg,
// css and csv carry opacity and whether cpt reports it as dropped.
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
    // Six decimals suffice because the error stays far below half a level: 128 is written as
    // 0.501961, and times 255 that is 128.00006.
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", v / 255.0);
    return text;
}

// An offset 0..1 with enough digits that the reader lands on the same entry.
std::string fraction(const ExportStop &s) {
    if (s.half == 0) return "0";
    if (s.half == 2 * (tableSize - 1)) return "1";
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", s.offset());
    return text;
}

std::string percentOf(const ExportStop &s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", s.offset() * 100);
    std::string out = text;
    // Stops at the decimal point, so zeros of the whole part survive: 100.0000 becomes "100." and
    // then "100". The point has to be removed after the zeros.
    while (out.back() == '0')
        out.pop_back();
    if (out.back() == '.') out.pop_back();
    return out + "%";
}

// A name fit for an XML id and a ggr Name line.
std::string cleanName(const std::string &name) {
    // Quotes, spaces and angle brackets are among what is dropped, so the writers can insert the
    // result without escaping it.
    std::string out;
    for (char c : name)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_')
            out += c;
    // An XML id may not begin with a digit or a hyphen: "7 Sky" becomes "7Sky" and then
    // "tintaro7Sky". An empty result becomes the prefix alone. Cutting to 64 comes afterwards so
    // that the prefix counts towards the limit.
    if (out.empty() || (out[0] >= '0' && out[0] <= '9') || out[0] == '-') out = "tintaro" + out;
    return out.substr(0, 64);
}

// Appends each part (piecewise appends keep GCC 12's -Wrestrict quiet at -O3).
template <class... Parts> void add(std::string &out, const Parts &...parts) {
    (out.append(std::string_view(parts)), ...);
}

// A step is a segment boundary where the two segments' end colours differ,
// as GIMP writes a hard edge: no segment spans the step's one offset.
std::string ggr(const std::vector<ExportStop> &stops, const std::string &name) {
    // Collected separately because the format puts the segment count before the segments, and the
    // count is known only once the steps have been skipped.
    std::string body;
    int segments = 0;
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        const ExportStop &l = stops[i], &r = stops[i + 1];
        if (l.half == r.half) continue;
        ++segments;
        // The middle of the ends as written (six decimals each), exactly.
        char mid[32];
        // The mean of two six-decimal numbers can need a seventh decimal: 0.003922 and 0.007843
        // give 0.0058825. Rounding it would put the middle off centre by more than the 1e-9
        // readGgr allows, and the file would no longer read back as plain linear stops.
        std::snprintf(mid, sizeof mid, "%.7f",
                      (std::round(l.offset() * 1e6) + std::round(r.offset() * 1e6)) / 2e6);
        std::string &out = body;
        add(out, fraction(l), " ", mid, " ", fraction(r));
        for (const ExportStop *s : {&l, &r})
            add(out, " ", unit(s->rgb[0]), " ", unit(s->rgb[1]), " ", unit(s->rgb[2]), " ",
                unit(s->alpha));
        // Linear blend, RGB colouring, and both endpoint colours taken from the line itself.
        add(out, " 0 0 0 0\n");
    }
    std::string out;
    add(out, "GIMP Gradient\nName: ", name, "\n", std::to_string(segments), "\n", body);
    return out;
}

// A step comes out as two stops with the same offset, which SVG renders as a hard edge. The name
// is both the gradient's id and the target of the fill, so the two places must stay identical.
std::string svg(const std::vector<ExportStop> &stops, const std::string &name, bool alpha) {
    std::string out;
    add(out,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"32\" "
        "viewBox=\"0 0 256 32\">\n  <defs>\n    <linearGradient id=\"",
        name, "\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">\n");
    for (const ExportStop &s : stops) {
        add(out, "      <stop offset=\"", fraction(s), "\" stop-color=\"", hex(s, false), "\"");
        if (alpha) add(out, " stop-opacity=\"", unit(s.alpha), "\"");
        add(out, "/>\n");
    }
    add(out, "    </linearGradient>\n  </defs>\n  <rect width=\"256\" height=\"32\" fill=\"url(#",
        name, ")\"/>\n</svg>\n");
    return out;
}

// CSS interpolates premultiplied, the tables straight: where a segment's
// colour and opacity both change, a stop at every entry between its ends
// gives the tables' values at each entry.
std::string css(const std::vector<ExportStop> &stops, bool alpha, const Table &color,
                const Table &opacity) {
    std::vector<ExportStop> all;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        all.push_back(stops[i]);
        if (!alpha || i + 1 == stops.size()) continue;
        const ExportStop &l = stops[i], &r = stops[i + 1];
        // With equal opacity or equal colour at both ends, premultiplied and straight
        // interpolation agree, so the segment needs no extra stops.
        if (l.alpha == r.alpha || l.rgb == r.rgb) continue;
        // Odd halves lie between entries and are skipped. Ends at halves 20 and 26 gain stops at
        // 22 and 24, entries 11 and 12; the two stops of a step share a half, so the loop does not
        // run for them.
        for (int h = l.half + 1; h < r.half; ++h) {
            if (h % 2 != 0) continue;
            const int e = h / 2;
            all.push_back({h, {color[e][0], color[e][1], color[e][2]}, opacity[e][0]});
        }
    }
    std::string out = "linear-gradient(to right";
    for (const ExportStop &s : all) {
        out += ", ";
        out += hex(s, alpha);
        out += ' ';
        out += percentOf(s);
    }
    return out + ")\n";
}

std::string cpt(const std::vector<ExportStop> &stops, const std::string &name) {
    std::string out;
    add(out, "# ", name, "\n# COLOR_MODEL = RGB\n");
    // z is the table entry, 0..255; a step is two bands meeting with different colours.
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        const ExportStop &l = stops[i], &r = stops[i + 1];
        // The pair of a step would make a band of zero width. Leaving it out lets the bands on
        // either side meet at the half entry, for example z = 100.5 for a step at entry 100.
        if (l.half == r.half) continue;
        char line[128];
        std::snprintf(line, sizeof line, "%g\t%d\t%d\t%d\t%g\t%d\t%d\t%d\n", l.half / 2.0, l.rgb[0],
                      l.rgb[1], l.rgb[2], r.half / 2.0, r.rgb[0], r.rgb[1], r.rgb[2]);
        out += line;
    }
    return out;
}

std::string csv(const Table &color, const Table &alpha, bool withA) {
    std::string out =
        withA ? "# 256 entries, r,g,b,a in 0..255\n" : "# 256 entries, r,g,b in 0..255\n";
    for (int e = 0; e < tableSize; ++e) {
        const int values[4] = {color[e][0], color[e][1], color[e][2], alpha[e][0]};
        // Uses the same flag as the header, so the columns match the line that names them.
        for (int k = 0; k < (withA ? 4 : 3); ++k) {
            if (k > 0) out += ',';
            out += std::to_string(values[k]);
        }
        out += '\n';
    }
    return out;
}

// Repeats the table over 16 identical rows, one pixel per entry, with the alpha byte present even
// when the channel is opaque.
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
    // A failed encoding becomes an empty vector, so callers see a failure as no bytes and get no
    // message.
    return encoded ? std::move(*encoded) : std::vector<uint8_t>{};
}

} // namespace

// Merges the points of the colour and opacity spectra into one list by rising position, so that a
// stop needed by one of them also carries the other's value there.
std::vector<ExportStop> exportStops(const MorphKey &key, int channel) {
    // A channel's opacity spectrum has the index of its colour spectrum plus channelCount.
    const auto colorPoints = pointsOf(key, channel),
               alphaPoints = pointsOf(key, channel + channelCount);
    const Table color = spectrumTable(channel, colorPoints);
    const Table alpha = spectrumTable(channel + channelCount, alphaPoints);
    // Each spectrum's active entries; a step's right-hand value (the point
    // first in the table's order of the two) at the half entry above it.
    std::set<int> halves = {0, 2 * (tableSize - 1)};
    std::map<int, std::array<uint8_t, 3>> colorSteps;
    std::map<int, uint8_t> alphaSteps;
    for (int s = 0; s < 2; ++s) {
        const auto &points = s == 0 ? colorPoints : alphaPoints;
        std::array<int, pointCount> order{};
        const int n = activeOrder(points, order);
        for (int k = 0; k < n; ++k) {
            const SpectrumPoint &p = points[order[k]];
            const int e = entryOf(p.position);
            halves.insert(2 * e);
            // Two neighbours in the order on one entry form a step, and the earlier of them gives
            // the value above it. With three on one entry, try_emplace keeps the first. The last
            // entry is excluded because a half above it would lie beyond the end of the range.
            if (k + 1 < n && entryOf(points[order[k + 1]].position) == e && e + 1 < tableSize) {
                halves.insert(2 * e + 1);
                if (s == 0)
                    colorSteps.try_emplace(
                        e, std::array<uint8_t, 3>{p.color[0], p.color[1], p.color[2]});
                else
                    alphaSteps.try_emplace(e, p.color[0]);
            }
        }
    }
    std::vector<ExportStop> stops;
    for (int h : halves) {
        // Integer division takes an odd half back to the entry of its step: 201 gives 100.
        const int e = h / 2;
        if (h % 2 == 0) {
            stops.push_back({h, {color[e][0], color[e][1], color[e][2]}, alpha[e][0]});
            continue;
        }
        // The step's two stops: the values at its entry, then those above it.
        ExportStop left{h, {color[e][0], color[e][1], color[e][2]}, alpha[e][0]};
        // Starts as a copy so that a spectrum without a step at this entry runs on unchanged
        // across the edge the other one makes.
        ExportStop right = left;
        if (auto c = colorSteps.find(e); c != colorSteps.end()) right.rgb = c->second;
        if (auto a = alphaSteps.find(e); a != alphaSteps.end()) right.alpha = a->second;
        stops.push_back(left);
        stops.push_back(right);
    }
    return stops;
}

bool exportFormatKnown(const std::string &format) {
    // Must list the same names as the branches in exportGradientFile; the match is case-sensitive.
    for (const char *f : {"ggr", "svg", "css", "cpt", "csv", "png"})
        if (format == f) return true;
    return false;
}

// An unknown format matches no branch and gives empty bytes without an error, so exportFormatKnown
// is the way to tell it apart beforehand.
Exported exportGradientFile(const MorphKey &key, int channel, const std::string &format,
                            const std::string &name) {
    const Table color = spectrumTable(channel, pointsOf(key, channel));
    const Table alpha =
        spectrumTable(channel + channelCount, pointsOf(key, channel + channelCount));
    const bool a = withAlpha(alpha);
    const std::vector<ExportStop> stops = exportStops(key, channel);
    const std::string id = cleanName(name);
    Exported out;
    std::string text;
    if (format == "ggr") text = ggr(stops, id);
    if (format == "svg") text = svg(stops, id, a);
    if (format == "css") text = css(stops, a, color, alpha);
    if (format == "cpt") {
        text = cpt(stops, id);
        // The cpt writer has no opacity column, so the loss is passed to the caller as a note and
        // the export still goes ahead.
        if (a) out.notes.push_back("alpha dropped: a .cpt holds no opacity");
    }
    if (format == "csv") text = csv(color, alpha, a);
    if (format == "png")
        out.bytes = png(color, alpha);
    else
        out.bytes.assign(text.begin(), text.end());
    return out;
}

// For callers that need just the bytes; any notes are discarded here.
std::vector<uint8_t> exportGradient(const MorphKey &key, int channel, const std::string &format,
                                    const std::string &name) {
    return exportGradientFile(key, channel, format, name).bytes;
}

} // namespace tintaro::host::gradient
