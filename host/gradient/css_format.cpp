// CSS linear-gradient() and radial-gradient(): colour stops with 0 to 2
// positions in percent, colour hints, the stop fix-up, and interpolation in
// premultiplied alpha in the space the gradient names.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "host/gradient/css_color.h"
#include "host/gradient/source.h"
#include "host/gradient/text_input.h"

namespace tintaro::host::gradient {

namespace {

// The space picks both the conversion in toSpace and fromSpace and, through mix, which component
// is treated as an angle, so a new entry must be handled in all three. Both switches treat srgb as
// the default case.
enum class Space { srgb, srgbLinear, oklab, oklch, hsl };
enum class HueMethod { shorter, longer, increasing, decreasing };

struct Token {
    std::size_t offset;
    std::string_view text;
};

// One colour at one place on the gradient line. An argument with two positions becomes two of
// these with the same colour, so later steps deal with single positions only. Positions are
// fractions, 0.25 for 25%, and may lie below 0 or above 1.
struct CssStop {
    Rgba color;
    std::optional<double> position;
    // Kept as a fraction of the whole gradient line, like position, and turned into a fraction of
    // its own segment only when sampling.
    std::optional<double> hint; // a hint between this stop and the next
};

// Folds byte by byte, so the result has the length of the input and an offset found in it is valid
// in the original text. The cast to unsigned char is needed because std::tolower is undefined for
// negative values.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Splits text (at base in the file) at top-level separators: commas, or
// spaces when spaces is set.
std::vector<Token> splitTop(std::string_view text, std::size_t base, bool spaces) {
    // Offsets stay relative to the whole file, so an error about a part of a part still points at
    // the right character. Separators inside parentheses are ignored, which keeps the commas of
    // "rgb(1, 2, 3)" within one token.
    std::vector<Token> out;
    int depth = 0;
    std::size_t start = 0;
    const auto push = [&](std::size_t end) {
        std::size_t a = start, b = end;
        while (a < b && isSpace(text[a]))
            ++a;
        while (b > a && isSpace(text[b - 1]))
            --b;
        // A run of spaces yields no tokens, but an empty piece between commas is kept, so that
        // "red,,blue" gives three tokens and the caller can report the middle one.
        if (b > a || !spaces) out.push_back({base + a, text.substr(a, b - a)});
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (depth == 0 && (spaces ? isSpace(c) : c == ',')) {
            push(i);
            start = i + 1;
        }
    }
    push(text.size());
    return out;
}

// A percentage (or a bare 0) as a fraction.
std::optional<double> percent(std::string_view token) {
    // CSS allows zero without a unit, but other bare numbers are refused. The result is not
    // clamped: "150%" gives 1.5.
    if (token == "0") return 0.0;
    if (token.empty() || token.back() != '%') return std::nullopt;
    const std::optional<double> p = parseNumber(token.substr(0, token.size() - 1));
    if (!p) return std::nullopt;
    return *p / 100;
}

// Used only to choose a clearer error message when a position is not a percentage; a length is
// never converted.
bool isLength(std::string_view token) {
    for (std::string_view unit : {"px", "em", "rem", "vw", "vh", "cm", "mm", "in", "pt", "pc"})
        if (token.ends_with(unit) && parseNumber(token.substr(0, token.size() - unit.size())))
            return true;
    return false;
}

// Colour components in the order of the space: lightness, chroma, hue for oklch, and hue,
// saturation, lightness for hsl. Hues are in degrees, with NaN standing for a colour that has
// none. The components are not premultiplied; mix does that itself.
struct Coords {
    double c[3];
    double alpha;
};

Coords toSpace(const Rgba &c, Space space) {
    switch (space) {
    case Space::srgbLinear:
        return {{srgbToLinear(c.r), srgbToLinear(c.g), srgbToLinear(c.b)}, c.a};
    case Space::oklab: {
        const Lab lab = toOklab(c);
        return {{lab.l, lab.a, lab.b}, c.a};
    }
    case Space::oklch: {
        const Lab lab = toOklab(c);
        const double chroma = std::hypot(lab.a, lab.b);
        // Near zero chroma the angle is rounding noise, so it is marked as missing. NaN < 0 is
        // false, so the mark survives the wrap below, while a real angle of -90 becomes 270.
        const double hue = chroma < 1e-7 ? NAN : std::atan2(lab.b, lab.a) * 180 / std::numbers::pi;
        return {{lab.l, chroma, hue < 0 ? hue + 360 : hue}, c.a};
    }
    case Space::hsl: {
        double h, s, v;
        rgbToHsv(c, h, s, v);
        // HSV is turned into HSL: v = 0.8 and s = 0.5 give l = 0.6 and sl = 0.2 / 0.4 = 0.5. Black
        // and white, where the divisor would be 0, get saturation 0 and hence no hue.
        const double l = v * (1 - s / 2);
        const double sl = (l <= 0 || l >= 1) ? 0 : (v - l) / std::min(l, 1 - l);
        return {{sl <= 1e-9 ? NAN : h * 360, sl, l}, c.a};
    }
    default:
        return {{c.r, c.g, c.b}, c.a};
    }
}

// The way back from toSpace, taking components that are no longer premultiplied. A missing hue is
// read as 0, since NaN would otherwise spread through the cosine and sine into every channel.
Rgba fromSpace(const Coords &k, Space space) {
    const double a = std::clamp(k.alpha, 0.0, 1.0);
    switch (space) {
    case Space::srgbLinear:
        return {linearToSrgb(std::clamp(k.c[0], 0.0, 1.0)),
                linearToSrgb(std::clamp(k.c[1], 0.0, 1.0)),
                linearToSrgb(std::clamp(k.c[2], 0.0, 1.0)), a};
    case Space::oklab:
        return fromOklab({k.c[0], k.c[1], k.c[2]}, a);
    case Space::oklch: {
        const double h = std::isnan(k.c[2]) ? 0 : k.c[2] * std::numbers::pi / 180;
        return fromOklab({k.c[0], k.c[1] * std::cos(h), k.c[1] * std::sin(h)}, a);
    }
    case Space::hsl:
        return hslToRgb(std::isnan(k.c[0]) ? 0 : k.c[0], std::clamp(k.c[1], 0.0, 1.0),
                        std::clamp(k.c[2], 0.0, 1.0), a);
    default:
        return {std::clamp(k.c[0], 0.0, 1.0), std::clamp(k.c[1], 0.0, 1.0),
                std::clamp(k.c[2], 0.0, 1.0), a};
    }
}

// Interpolates x and y at weight w, premultiplied, the hue (if any) by method.
Rgba mix(const Rgba &x, const Rgba &y, double w, Space space, HueMethod method) {
    Coords a = toSpace(x, space), b = toSpace(y, space);
    // Index of the hue within c, or -1 for spaces without an angle. With -1 the hue method has no
    // effect and the loop below premultiplies all three components.
    const int hue = space == Space::oklch ? 2 : space == Space::hsl ? 0 : -1;
    if (hue >= 0) {
        double &h0 = a.c[hue], &h1 = b.c[hue];
        if (std::isnan(h0)) h0 = std::isnan(h1) ? 0 : h1; // a grey takes the other's hue
        if (std::isnan(h1)) h1 = h0;
        // The methods differ only in which end gets a full turn added before the straight
        // interpolation. From 350 to 10, shorter sees d = -340 and raises the second hue to 370, a
        // path of 20 degrees; decreasing leaves both alone and goes back through 340.
        double d = h1 - h0;
        switch (method) {
        case HueMethod::shorter:
            if (d > 180)
                h0 += 360;
            else if (d < -180)
                h1 += 360;
            break;
        case HueMethod::longer:
            if (d > 0 && d < 180)
                h0 += 360;
            else if (d > -180 && d <= 0)
                h1 += 360;
            break;
        case HueMethod::increasing:
            if (d < 0) h1 += 360;
            break;
        case HueMethod::decreasing:
            if (d > 0) h0 += 360;
            break;
        }
    }
    Coords out{};
    out.alpha = a.alpha + (b.alpha - a.alpha) * w;
    for (int k = 0; k < 3; ++k) {
        if (k == hue) {
            // An angle is not scaled by alpha, as that would turn the colour. The added turn can
            // take the sum past 360, so it is wrapped: halfway from 350 to 370 is 360, which
            // becomes 0.
            out.c[k] = std::fmod(a.c[k] + (b.c[k] - a.c[k]) * w, 360.0);
            continue;
        }
        // Weighting by alpha keeps a transparent end from tinting the blend. Halfway from opaque
        // red to fully transparent blue in srgb, red is (1 + 0) / 2 = 0.5, divided by alpha 0.5
        // gives 1, and blue stays 0.
        const double pa = a.c[k] * a.alpha, pb = b.c[k] * b.alpha;
        const double p = pa + (pb - pa) * w;
        // With zero alpha there is nothing to divide by, so the plain components are interpolated
        // instead.
        out.c[k] = out.alpha > 0 ? p / out.alpha : a.c[k] + (b.c[k] - a.c[k]) * w;
    }
    return fromSpace(out, space);
}

} // namespace

Result<Source> readCss(std::string_view text, const std::string &file) {
    if (isBinary(text)) return Error{file, "", "not a CSS gradient: the file holds binary data"};
    // CSS function names ignore case, so the search runs on a folded copy, while errors and
    // arguments use the original text.
    const std::string folded = lower(text);
    std::size_t start = std::string::npos;
    bool radial = false;
    for (const char *name : {"linear-gradient(", "radial-gradient("}) {
        const std::size_t at = folded.find(name);
        // Keeps whichever gradient comes first in the file; npos is the largest size_t, so the
        // first match is accepted too.
        if (at != std::string::npos && at < start) {
            start = at;
            radial = name[0] == 'r';
        }
    }
    if (start == std::string::npos)
        return Error{file, "", "no linear-gradient() or radial-gradient() in the file"};
    // The search also matches inside "repeating-linear-gradient(", so the ten characters before
    // the match are checked. The test on start keeps the subtraction from wrapping below zero.
    if (start >= 10 && folded.compare(start - 10, 10, "repeating-") == 0)
        return errorAt(file, text, start - 10, "repeating gradients are not read");
    const std::size_t open = folded.find('(', start);
    int depth = 0;
    std::size_t close = std::string::npos;
    // Finds the parenthesis that closes the gradient itself, stepping over those of nested
    // functions. Counting begins at the opening one, so depth is 1 directly inside the gradient.
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '(' && ++depth > maxNesting)
            return errorAt(file, text, i,
                           "functions nested deeper than " + std::to_string(maxNesting));
        if (text[i] == ')' && --depth == 0) {
            close = i;
            break;
        }
    }
    if (close == std::string::npos) return errorAt(file, text, open, "the gradient is not closed");
    const std::vector<Token> args =
        splitTop(text.substr(open + 1, close - open - 1), open + 1, false);
    // Bounds the loop below before it parses anything. The count is checked again inside, because
    // one argument can add two stops.
    if (args.size() > maxStops) return errorAt(file, text, open, "too many colour stops");

    Space space = Space::srgb;
    // Tells an explicit "in srgb" from the initial value, so that the default chosen after the
    // loop cannot override what the gradient asked for.
    bool spaceGiven = false, legacy = true;
    HueMethod method = HueMethod::shorter;
    std::vector<CssStop> stops;
    int hints = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Token &arg = args[i];
        const std::vector<Token> parts = splitTop(arg.text, arg.offset, true);
        if (parts.empty()) return errorAt(file, text, arg.offset, "an empty argument");
        std::string colorError;
        const std::optional<CssColor> color = parseCssColor(parts[0].text, colorError);
        // Only the first argument may be something other than a colour or hint. Its direction,
        // angle or shape words are passed over, as the samples depend only on the position along
        // the gradient line.
        if (!color && i == 0) {
            // The preamble: a direction, angle or shape, and the interpolation space.
            for (std::size_t k = 0; k < parts.size(); ++k) {
                if (lower(parts[k].text) != "in") continue;
                if (k + 1 >= parts.size())
                    return errorAt(file, text, parts[k].offset, "'in' names no colour space");
                const std::string name = lower(parts[k + 1].text);
                if (name == "srgb")
                    space = Space::srgb;
                else if (name == "srgb-linear")
                    space = Space::srgbLinear;
                else if (name == "oklab")
                    space = Space::oklab;
                else if (name == "oklch")
                    space = Space::oklch;
                else if (name == "hsl")
                    space = Space::hsl;
                else
                    return errorAt(file, text, parts[k + 1].offset,
                                   "the colour space " + quotedInput(name) +
                                       " is not one this reader interpolates in");
                spaceGiven = true;
                // The method is two tokens after the space name's "in" and must be followed by
                // "hue": in "oklch longer hue" after "in", k + 2 is "longer" and k + 3 is "hue".
                // Without that word, shorter stays in force.
                if (k + 3 < parts.size() && lower(parts[k + 3].text) == "hue") {
                    const std::string m = lower(parts[k + 2].text);
                    if (m == "shorter")
                        method = HueMethod::shorter;
                    else if (m == "longer")
                        method = HueMethod::longer;
                    else if (m == "increasing")
                        method = HueMethod::increasing;
                    else if (m == "decreasing")
                        method = HueMethod::decreasing;
                    else
                        return errorAt(file, text, parts[k + 2].offset, "unknown hue method");
                }
            }
            continue;
        }
        if (!color) {
            // A lone percentage is a hint and belongs to the stop before it. It is refused without
            // such a stop, directly after another hint, or as the last argument, since no segment
            // would then exist for it to shape.
            if (parts.size() == 1 && percent(parts[0].text)) {
                if (stops.empty() || stops.back().hint || i + 1 == args.size())
                    return errorAt(file, text, arg.offset,
                                   "a colour hint must lie between two colour stops");
                stops.back().hint = percent(parts[0].text);
                ++hints;
                continue;
            }
            return errorAt(file, text, parts[0].offset, colorError);
        }
        // A single colour in a modern notation is enough to move the whole gradient away from the
        // sRGB default.
        legacy = legacy && color->legacy;
        if (parts.size() > 3)
            return errorAt(file, text, parts[3].offset, "a colour stop has at most two positions");
        if (parts.size() == 1) {
            stops.push_back({color->rgba, std::nullopt, std::nullopt});
        } else {
            // "red 20% 40%" pushes red at 0.2 and again at 0.4, which makes a flat band between
            // them.
            for (std::size_t k = 1; k < parts.size(); ++k) {
                const std::optional<double> p = percent(parts[k].text);
                if (!p)
                    return errorAt(file, text, parts[k].offset,
                                   isLength(parts[k].text)
                                       ? "positions are read in percent, not lengths"
                                       : quotedInput(parts[k].text) + " is not a position");
                stops.push_back({color->rgba, p, std::nullopt});
            }
        }
        if (stops.size() > maxStops)
            return errorAt(file, text, arg.offset, "too many colour stops");
    }
    if (stops.size() < 2) return errorAt(file, text, open, "a gradient needs two colour stops");
    if (!spaceGiven && !legacy) space = Space::oklab; // CSS Color 4's default for modern colours

    // The fix-up: ends at 0 % and 100 %, no stop before an earlier one, gaps spread evenly.
    if (!stops.front().position) stops.front().position = 0.0;
    // Both ends must have positions before the gaps are filled; the search for the next positioned
    // stop below relies on the last one to end.
    if (!stops.back().position) stops.back().position = 1.0;
    double highest = *stops.front().position;
    // Raises a position that falls behind an earlier one: 50% followed by 30% becomes 50% twice, a
    // hard edge. Unpositioned stops are skipped here and filled between the corrected values.
    for (CssStop &s : stops)
        if (s.position) s.position = highest = std::max(highest, *s.position);
    for (std::size_t i = 1; i < stops.size();) {
        if (stops[i].position) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (!stops[j].position)
            ++j;
        // A run of stops without positions is divided evenly. With 0 before, 0.6 after and two
        // stops between, the steps are thirds: 0.2 and 0.4.
        const double from = *stops[i - 1].position, to = *stops[j].position;
        for (std::size_t k = i; k < j; ++k)
            stops[k].position = from + (to - from) * static_cast<double>(k - i + 1) /
                                           static_cast<double>(j - i + 1);
        i = j;
    }

    Source source;
    source.format = "css";
    source.name = radial ? "radial-gradient" : "linear-gradient";
    source.stopCount = stops.size();
    int hardEdges = 0;
    for (std::size_t i = 0; i + 1 < stops.size(); ++i)
        hardEdges += *stops[i].position == *stops[i + 1].position ? 1 : 0;
    // Evaluates the finished stops at each table entry, from t = 0 to exactly t = 1. The last
    // colour is the starting value because no segment matches at or after the last stop.
    for (int e = 0; e < tableSize; ++e) {
        const double t = e / 255.0;
        Rgba c = stops.back().color;
        if (t <= *stops.front().position) {
            c = stops.front().color;
        } else {
            for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
                const double p0 = *stops[i].position, p1 = *stops[i + 1].position;
                // The interval is half open, so two stops at one position form an empty segment
                // that is never chosen, and the divisions by p1 - p0 below cannot be by zero.
                if (!(t >= p0 && t < p1)) continue;
                double w = (t - p0) / (p1 - p0);
                if (stops[i].hint) {
                    // The hint is where the blend reaches one half. With h = 0.25 the exponent is
                    // log 0.5 / log 0.25 = 0.5, and w = 0.25 becomes 0.5. A hint at or outside an
                    // end is clamped and gives one colour for the segment, as the logarithm would
                    // fail there.
                    const double h = std::clamp((*stops[i].hint - p0) / (p1 - p0), 0.0, 1.0);
                    w = h <= 0 ? 1 : h >= 1 ? 0 : std::pow(w, std::log(0.5) / std::log(h));
                }
                c = mix(stops[i].color, stops[i + 1].color, w, space, method);
                break;
            }
        }
        source.samples[e] = c;
    }
    // With equal alpha, premultiplied and plain interpolation agree, which the test for
    // linearStops below depends on.
    bool constantAlpha = true;
    for (const CssStop &s : stops)
        constantAlpha = constantAlpha && s.color.a == stops.front().color.a;
    // CSS lets stops lie beyond the ends of the gradient line; the spectrum keeps 0..100 %.
    const bool beyond = *stops.front().position < 0 || *stops.back().position > 1;
    if (beyond) source.dropped.push_back("the gradient beyond 0..100 %, cut off at the ends");
    // The stops are handed on as they are only when straight sRGB lines between them describe the
    // gradient fully. A hint, another space, a hard edge, varying alpha or a stop outside 0..1
    // leaves just the samples.
    if (space == Space::srgb && hints == 0 && hardEdges == 0 && constantAlpha && !beyond) {
        std::vector<Stop> linear;
        linear.reserve(stops.size());
        for (const CssStop &s : stops)
            linear.push_back({*s.position, s.color});
        source.linearStops = std::move(linear);
    }
    if (hints > 0)
        source.dropped.push_back(std::to_string(hints) +
                                 " colour hint(s), approximated by straight lines");
    if (hardEdges > 0)
        source.dropped.push_back(std::to_string(hardEdges) +
                                 " hard edge(s), approximated by steep slopes");
    return source;
}

} // namespace tintaro::host::gradient
