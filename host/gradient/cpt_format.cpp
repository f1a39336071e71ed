// GMT colour palette tables: bands "z0 colour z1 colour", colours as 0..255
// RGB (or h-s-v under "# COLOR_MODEL = HSV"), the z range mapped to 0..1;
// the B, F and N colours are reported and left out.
#include <algorithm>
#include <cmath>

#include "host/gradient/source.h"
#include "host/gradient/text_input.h"

namespace tintaro::host::gradient {

namespace {

// One stretch of the table, running from c0 at z0 to c1 at z1. readCpt stores only bands with z1
// above z0, in rising order and without overlap, and the sampling relies on that.
struct Band {
    double z0, z1;
    double c0[3], c1[3]; // 0..255 RGB, or hue 0..360, s and v 0..1
};

} // namespace

Result<Source> readCpt(std::string_view text, const std::string &file) {
    if (isBinary(text)) return Error{file, "", "not a colour table: the file holds binary data"};
    bool hsv = false;
    std::vector<Band> bands;
    std::vector<std::string> ignored;
    // Each span carries its offset in the whole text, which lets errorAt point to the exact place.
    for (const Span &l : splitLines(text)) {
        std::string_view line = l.text;
        const std::size_t base = l.offset;
        const std::size_t hash = line.find('#');
        // The comment is looked at before it is cut off, because the colour model is given inside
        // one.
        if (hash != std::string_view::npos) {
            std::string comment(line.substr(hash + 1));
            // With the blanks gone and the letters raised, "# Color_Model = hsv" reads
            // "COLOR_MODEL=HSV"; the 12 below is the length of "COLOR_MODEL=".
            comment.erase(
                std::remove_if(comment.begin(), comment.end(), [](char c) { return isSpace(c); }),
                comment.end());
            for (char &c : comment)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (comment.starts_with("COLOR_MODEL=")) {
                const std::string model = comment.substr(12);
                const bool isHsv = model == "HSV" || model == "+HSV";
                if (!isHsv && model != "RGB" && model != "+RGB")
                    return errorAt(file, text, base + hash,
                                   "the colour model is neither RGB nor HSV");
                // The bands read so far hold the old model's numbers.
                if (!bands.empty() && isHsv != hsv)
                    return errorAt(file, text, base + hash,
                                   "the colour model changes after the first band");
                // Holds for the lines after this one, as both the separator and the allowed ranges
                // depend on it.
                hsv = isHsv;
            }
            line = line.substr(0, hash);
        }
        // The line was shortened only at its end, so base still fits the offsets of the fields.
        std::vector<Span> f = splitFields(line, base);
        if (f.empty()) continue;
        if (f[0].text == "B" || f[0].text == "F" || f[0].text == "N") {
            ignored.emplace_back(f[0].text);
            continue;
        }
        // Colours written as r/g/b or h-s-v are split into three fields.
        std::vector<Span> split;
        // In "z0 colour z1 colour" the colours are the odd fields. Only these are split, so a
        // negative z under HSV keeps its minus sign. "0 255/0/0 10 0/0/255" becomes the eight
        // fields 0, 255, 0, 0, 10, 0, 0, 255, just as if written with spaces.
        for (std::size_t k = 0; k < f.size(); ++k) {
            const char sep = hsv ? '-' : '/';
            const std::string_view t = f[k].text;
            if (k % 2 == 1 && t.find(sep, 1) != std::string_view::npos) {
                std::size_t a = 0;
                // The last part ends at t.size(), which puts a one past it and stops the loop. A
                // separator at the very end still yields an empty last part.
                while (a <= t.size()) {
                    std::size_t b = t.find(sep, a);
                    if (b == std::string_view::npos) b = t.size();
                    split.push_back({f[k].offset + a, t.substr(a, b - a)});
                    a = b + 1;
                }
            } else {
                split.push_back(f[k]);
            }
        }
        // Fields after the second colour are refused as well, not skipped.
        if (split.size() != 8)
            return errorAt(file, text, f[0].offset,
                           "a band is 'z0 colour z1 colour' with three numbers a colour");
        double v[8];
        for (std::size_t k = 0; k < 8; ++k) {
            const std::optional<double> n = parseNumber(split[k].text);
            if (!n)
                return errorAt(file, text, split[k].offset,
                               quotedInput(split[k].text) + " is not a number");
            v[k] = *n;
        }
        // Entries 0 and 4 are the z values, which have no fixed range.
        for (std::size_t k : {1u, 2u, 3u, 5u, 6u, 7u}) {
            const bool hue = hsv && (k == 1 || k == 5);
            const double top = hsv ? (hue ? 360 : 1) : 255;
            if (v[k] < 0 || v[k] > top)
                return errorAt(file, text, split[k].offset,
                               "a colour component lies outside 0.." + std::to_string(int(top)));
        }
        // Makes each band wider than zero, so neither the division by its width nor the one by
        // zmax - zmin can be by zero.
        if (!(v[4] > v[0]))
            return errorAt(file, text, split[4].offset, "a band's z1 is not above its z0");
        // A gap between two bands is allowed; only going back is refused.
        if (!bands.empty() && v[0] < bands.back().z1)
            return errorAt(file, text, split[0].offset, "bands overlap or run backwards");
        if (bands.size() >= maxStops) return errorAt(file, text, f[0].offset, "too many bands");
        bands.push_back({v[0], v[4], {v[1], v[2], v[3]}, {v[5], v[6], v[7]}});
    }
    if (bands.empty()) return Error{file, "", "the colour table has no bands"};

    // The bands rise, so the first and the last give the whole range.
    const double zmin = bands.front().z0, zmax = bands.back().z1;
    // Takes components in the file's own units to 0..1, always opaque.
    const auto color = [&](const double(&c)[3]) {
        return hsv ? hsvToRgb(c[0] / 360, c[1], c[2], 1)
                   : Rgba{c[0] / 255, c[1] / 255, c[2] / 255, 1};
    };
    Source source;
    source.format = "cpt";
    // Two ends a band; replaced below when neighbouring bands share their ends.
    source.stopCount = bands.size() * 2;
    for (int e = 0; e < tableSize; ++e) {
        const double z = zmin + (zmax - zmin) * e / 255.0;
        // z = zmax lies below no z1, so the last band is the one to fall back on.
        const Band *band = &bands.back();
        for (const Band &b : bands)
            if (z < b.z1) {
                // The first band ending above z is taken, so a shared border belongs to the upper
                // band.
                band = &b;
                break;
            }
        // In a gap w is negative and is clamped to 0: with bands 0..10 and 20..30, z = 15 takes
        // the second, where -0.5 becomes 0, its first colour.
        const double w = std::clamp((z - band->z0) / (band->z1 - band->z0), 0.0, 1.0);
        double c[3];
        // Mixed in the file's own model, before the conversion. A hue therefore runs by its
        // number: from 350 to 10 it passes through 180.
        for (int k = 0; k < 3; ++k)
            c[k] = band->c0[k] + (band->c1[k] - band->c0[k]) * w;
        source.samples[e] = color(c);
    }
    // Linear stops can stand for the table only if each band begins where the one before it ended,
    // in z and in colour. HSV is left out because a straight line in it is generally not straight
    // in RGB.
    bool continuous = !hsv;
    for (std::size_t i = 1; i < bands.size() && continuous; ++i)
        continuous = bands[i].z0 == bands[i - 1].z1 &&
                     std::equal(bands[i].c0, bands[i].c0 + 3, bands[i - 1].c1);
    if (continuous) {
        // n bands give n + 1 stops: bands 0..10 and 10..40 have stops at 0, 0.25 and 1.
        std::vector<Stop> stops{{0, color(bands.front().c0)}};
        for (const Band &b : bands)
            stops.push_back({(b.z1 - zmin) / (zmax - zmin), color(b.c1)});
        // Counted before the move below empties stops.
        source.stopCount = stops.size();
        source.linearStops = std::move(stops);
    }
    if (!ignored.empty()) {
        std::string names;
        for (const std::string &n : ignored)
            names += (names.empty() ? "" : ", ") + n;
        source.dropped.push_back("the " + names +
                                 " colour(s), which the spectrum has no place for");
    }
    return source;
}

} // namespace tintaro::host::gradient
