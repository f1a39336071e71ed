// GIMP gradients: a header, a segment count, one line of 15 numbers per
// segment (13 in old files), evaluated by GIMP's blend and colouring rules.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/gradient/source.h"
#include "host/gradient/text_input.h"

namespace tintaro::host::gradient {

namespace {

// The order is the file's own numbering: readGgr checks the field against blendCount, casts it
// straight to int, then indexes blendNames and its tally with it. Reordering the enumerators would
// change how files are read.
enum Blend { linear, curved, sine, sphereIncreasing, sphereDecreasing, step, blendCount };
enum Coloring { rgb, hsvCounterClockwise, hsvClockwise, coloringCount };
constexpr const char *blendNames[] = {
    "linear", "curved", "sine", "sphere-increasing", "sphere-decreasing", "step"};
// Below this, a segment or half-segment counts as having no length, which keeps the divisions
// further down from dividing by zero.
constexpr double epsilon = 1e-10;

// Once readGgr has accepted a segment, left <= middle <= right holds within 0..1, its left equals
// the previous segment's right, and the colours already have the endpoint types applied.
struct Segment {
    double left, middle, right;
    Rgba leftColor, rightColor;
    int blend = linear, coloring = rgb;
};

// Two straight pieces that meet at 0.5 where pos reaches middle. With middle 0.25, pos 0.125 gives
// 0.5 * 0.125 / 0.25 = 0.25, and pos 0.625 gives 0.5 + 0.5 * 0.375 / 0.75 = 0.75.
double linearFactor(double middle, double pos) {
    if (pos <= middle) return middle < epsilon ? 0 : 0.5 * pos / middle;
    pos -= middle;
    middle = 1 - middle;
    return middle < epsilon ? 1 : 0.5 + 0.5 * pos / middle;
}

// Turns a position within the segment into the share of the right colour. Both middle and pos are
// relative to the segment, 0..1, not to the whole gradient.
double blendFactor(int blend, double middle, double pos) {
    switch (blend) {
    case curved:
        // As GIMP: a middle at the left end gives the right colour throughout, at the right end
        // the left colour (the exponent's limits), where a clamped middle would bend the ends.
        if (middle < epsilon) return 1;
        if (middle > 1 - epsilon) return 0;
        // The exponent is the one that takes middle to 0.5. A middle of 0.25 gives exponent 0.5,
        // so pos 0.25 yields 0.5; a middle of 0.5 gives exponent 1, a straight line, which the
        // stop list in readGgr relies on.
        return std::pow(pos, std::log(0.5) / std::log(middle));
    case sine:
        // Runs the sine from -pi/2 to pi/2 and rescales it to 0..1, so the ends and the centre
        // keep their values while the slope flattens at both ends: a linear factor of 0.25 becomes
        // about 0.146.
        return (std::sin(-std::numbers::pi / 2 + std::numbers::pi * linearFactor(middle, pos)) +
                1) /
               2;
    case sphereIncreasing: {
        // A quarter circle that rises fast and then levels off: a linear factor of 0.5 gives
        // sqrt(1 - 0.25), about 0.866. The decreasing form below gives 0.134 there. The max keeps
        // rounding from handing sqrt a negative number.
        const double p = linearFactor(middle, pos) - 1;
        return std::sqrt(std::max(0.0, 1 - p * p));
    }
    case sphereDecreasing: {
        const double p = linearFactor(middle, pos);
        return 1 - std::sqrt(std::max(0.0, 1 - p * p));
    }
    case step:
        return pos >= middle ? 1 : 0;
    default:
        return linearFactor(middle, pos);
    }
}

Rgba segmentColor(const Segment &s, double t) {
    const double length = s.right - s.left;
    double middle = 0.5, pos = 0.5;
    // A segment without length keeps the preset 0.5 for both values, since dividing by its length
    // would give infinity or NaN.
    if (length >= epsilon) middle = (s.middle - s.left) / length, pos = (t - s.left) / length;
    double f = blendFactor(s.blend, middle, std::clamp(pos, 0.0, 1.0));
    f = f > 0 ? std::min(f, 1.0) : 0; // NaN too
    const Rgba &l = s.leftColor, &r = s.rightColor;
    const double alpha = l.a + (r.a - l.a) * f;
    if (s.coloring == rgb)
        return {l.r + (r.r - l.r) * f, l.g + (r.g - l.g) * f, l.b + (r.b - l.b) * f, alpha};
    // Hue is a fraction of a turn, so the two directions differ in which way they go round and
    // where they wrap. Alpha is blended directly in either case.
    double h0, s0, v0, h1, s1, v1;
    rgbToHsv(l, h0, s0, v0);
    rgbToHsv(r, h1, s1, v1);
    double h;
    if (s.coloring == hsvCounterClockwise) {
        // Hue rises, passing through 1 when the right hue is not greater. From 0.9 to 0.1 the span
        // is 1 - 0.8 = 0.2, so f = 0.75 gives 1.05, wrapped to 0.05. Equal hues take the second
        // branch and run a full turn.
        h = h0 < h1 ? h0 + (h1 - h0) * f : h0 + (1 - (h0 - h1)) * f;
        if (h > 1) h -= 1;
    } else {
        // The mirror case, with hue falling: from 0.1 to 0.9 at f = 0.75 it reaches -0.05, wrapped
        // to 0.95.
        h = h1 < h0 ? h0 - (h0 - h1) * f : h0 - (1 - (h1 - h0)) * f;
        if (h < 0) h += 1;
    }
    return hsvToRgb(h, s0 + (s1 - s0) * f, v0 + (v1 - v0) * f, alpha);
}

// Types 1 to 4 take the caller's foreground or background instead of the colour in the file. The
// transparent variants keep the RGB and zero the alpha, so a blend towards them fades without
// shifting to black. Type 0 falls to the default.
Rgba endpoint(int type, const Rgba &fixed, const ReadOptions &options) {
    switch (type) {
    case 1:
        return options.foreground;
    case 2:
        return {options.foreground.r, options.foreground.g, options.foreground.b, 0};
    case 3:
        return options.background;
    case 4:
        return {options.background.r, options.background.g, options.background.b, 0};
    default:
        return fixed;
    }
}

} // namespace

// Parses line by line and returns at the first error, then samples the segments at the table
// entries, and last derives the stop list and the notes on what straight stops cannot express. The
// samples hold the true curves, whatever the notes say.
Result<Source> readGgr(std::string_view text, const std::string &file, const ReadOptions &options) {
    if (isBinary(text)) return Error{file, "", "not a GIMP gradient: the file holds binary data"};
    const std::vector<Span> lines = splitLines(text);
    const auto at = [&](std::size_t line, std::size_t column, std::string message) {
        return errorAt(file, text, lines[line].offset + column, std::move(message));
    };
    if (lines.empty() || lines[0].text != "GIMP Gradient")
        return at(0, 0, "not a GIMP gradient: the first line is not 'GIMP Gradient'");
    Source source;
    source.format = "ggr";
    std::size_t next = 1;
    // The name line is optional; without it the segment count is expected on this line instead.
    if (next < lines.size() && lines[next].text.starts_with("Name:")) {
        std::string_view name = lines[next].text.substr(5);
        while (!name.empty() && isSpace(name.front()))
            name.remove_prefix(1);
        source.name = std::string(name.substr(0, 200));
        ++next;
    }
    if (next >= lines.size()) return at(lines.size() - 1, 0, "the segment count is missing");
    const auto countFields = splitFields(lines[next].text);
    const std::optional<double> count =
        countFields.size() == 1 ? parseNumber(countFields[0].text) : std::nullopt;
    if (!count || *count != std::floor(*count) || *count < 1)
        return at(next, 0, "the segment count is not a whole number of at least 1");
    // Checked before the cast below, so the conversion to size_t stays in range and the loop has a
    // bounded length.
    if (*count > static_cast<double>(maxStops))
        return at(next, 0, "more than " + std::to_string(maxStops) + " segments");
    const auto segments = static_cast<std::size_t>(*count);
    ++next;
    std::vector<Segment> list;
    for (std::size_t i = 0; i < segments; ++i, ++next) {
        if (next >= lines.size())
            return at(lines.size() - 1, lines.back().text.size(),
                      "the file ends after " + std::to_string(i) + " of " +
                          std::to_string(segments) + " segments");
        const auto f = splitFields(lines[next].text);
        // Tells a truncated file from a malformed one: an empty line with nothing but blanks after
        // it is reported as an early end, while an empty line followed by more text fails the
        // field count.
        const bool restBlank =
            std::all_of(lines.begin() + static_cast<std::ptrdiff_t>(next), lines.end(),
                        [](const Span &l) { return splitFields(l.text).empty(); });
        if (f.empty() && restBlank)
            return at(next, 0,
                      "the file ends after " + std::to_string(i) + " of " +
                          std::to_string(segments) + " segments");
        if (f.size() != 13 && f.size() != 15)
            return at(next, 0,
                      "a segment has " + std::to_string(f.size()) + " numbers, not 15 (or 13)");
        // Layout: 0..2 left, middle, right; 3..6 left RGBA; 7..10 right RGBA; 11 blend; 12
        // colouring; 13 and 14 the endpoint types, which stay 0 for a line of 13 numbers.
        double v[15] = {};
        for (std::size_t k = 0; k < f.size(); ++k) {
            const std::optional<double> n = parseNumber(f[k].text);
            if (!n) return at(next, f[k].offset, quotedInput(f[k].text) + " is not a number");
            if (k >= 11 && *n != std::floor(*n))
                return at(next, f[k].offset,
                          "a blend, colouring or endpoint type is a whole number");
            v[k] = *n;
        }
        Segment s{v[0], v[1], v[2], {v[3], v[4], v[5], v[6]}, {v[7], v[8], v[9], v[10]}};
        for (int k = 3; k <= 10; ++k)
            if (v[k] < 0 || v[k] > 1)
                return at(next, f[static_cast<std::size_t>(k)].offset,
                          "a colour component lies outside 0..1");
        if (v[11] < 0 || v[11] >= static_cast<int>(blendCount))
            return at(next, f[11].offset, "unknown blend type");
        if (v[12] < 0 || v[12] >= static_cast<int>(coloringCount))
            return at(next, f[12].offset, "unknown colouring type");
        s.blend = static_cast<int>(v[11]);
        s.coloring = static_cast<int>(v[12]);
        if (f.size() == 15) {
            for (int k = 13; k <= 14; ++k)
                if (v[k] < 0 || v[k] > 4)
                    return at(next, f[static_cast<std::size_t>(k)].offset,
                              "unknown endpoint colour type");
            s.leftColor = endpoint(static_cast<int>(v[13]), s.leftColor, options);
            s.rightColor = endpoint(static_cast<int>(v[14]), s.rightColor, options);
        }
        // Written as a negation so that a NaN, for which comparisons are false, would be rejected
        // too.
        if (!(s.left <= s.middle && s.middle <= s.right))
            return at(next, 0, "a segment's middle does not lie between its ends");
        // Compared with the previous end after that end was snapped, so small gaps cannot add up
        // along the list.
        const double expectedLeft = list.empty() ? 0.0 : list.back().right;
        if (std::abs(s.left - expectedLeft) > 1e-9 ||
            (i + 1 == segments && std::abs(s.right - 1) > 1e-9))
            return at(next, 0, "segments do not span 0..1");
        // Ends within the tolerance are the ends they meet, so that the stops
        // run in order within 0..1.
        s.left = expectedLeft;
        // Moving left to its neighbour's end can carry it just past right or middle, so both are
        // brought back into order; the last end becomes exactly 1.
        s.right = i + 1 == segments ? 1.0 : std::max(s.right, s.left);
        s.middle = std::clamp(s.middle, s.left, s.right);
        list.push_back(s);
    }
    for (; next < lines.size(); ++next)
        if (!splitFields(lines[next].text).empty())
            return at(next, 0, "text after the last segment");

    for (int e = 0; e < tableSize; ++e) {
        const double t = e / 255.0;
        const Segment *s = &list.back();
        // The first segment reaching t wins, so an entry on a boundary takes the earlier segment's
        // right end. The last right is exactly 1, so t = 1 finds a segment too.
        for (const Segment &candidate : list)
            if (t <= candidate.right) {
                s = &candidate;
                break;
            }
        source.samples[e] = segmentColor(*s, t);
    }
    // Linear RGB segments, middles halfway and colours meeting: the stops as they are.
    std::vector<Stop> stops{{0, list.front().leftColor}};
    bool straight = true;
    int curves[blendCount] = {}, hsv = 0, offCentre = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // A copy, because the blend may be rewritten below for the tally while the list stays as
        // read.
        Segment s = list[i];
        // A curve through its centre is the straight line.
        const bool centred = std::abs(s.middle - (s.left + s.right) / 2) < 1e-9;
        if (s.blend == curved && centred) s.blend = linear;
        ++curves[s.blend];
        hsv += s.coloring != rgb ? 1 : 0;
        offCentre += s.blend == linear && std::abs(s.middle - (s.left + s.right) / 2) >= 1e-9;
        // One stop per boundary cannot hold two colours, so a hard edge between neighbours or a
        // segment of zero width rules out the direct stop list, as do other blends, HSV colouring
        // and off-centre middles.
        straight = straight && s.blend == linear && s.coloring == rgb &&
                   std::abs(s.middle - (s.left + s.right) / 2) < 1e-9 &&
                   (i == 0 || list[i - 1].rightColor == s.leftColor) && s.right > s.left;
        stops.push_back({s.right, s.rightColor});
    }
    // One more than the number of segments, set whether or not the stops can be used directly.
    source.stopCount = stops.size();
    if (straight) source.linearStops = std::move(stops);
    for (int b = curved; b < blendCount; ++b)
        if (curves[b] > 0)
            source.dropped.push_back(std::to_string(curves[b]) + " " + blendNames[b] +
                                     " blend(s), approximated by straight lines");
    if (offCentre > 0)
        source.dropped.push_back(std::to_string(offCentre) +
                                 " off-centre midpoint(s), approximated by straight lines");
    if (hsv > 0)
        source.dropped.push_back(std::to_string(hsv) + " HSV segment(s), approximated in RGB");
    return source;
}

} // namespace tintaro::host::gradient
