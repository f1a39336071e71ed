// CSS linear-, radial- and conic-gradient(), and their repeating- forms over
// one period: colour stops with 0 to 2 positions, colour hints, the stop
// fix-up, and interpolation in premultiplied alpha in the space the gradient
// names, the colours as given (out of gamut too), only the result brought
// into sRGB. Comments are whitespace, as CSS's tokenizer makes them.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "host/gradient/css_color.h"
#include "host/gradient/source.h"
#include "host/gradient/text_input.h"

namespace tintaro::host::gradient {

namespace {

// Turns the first CSS gradient found in a text into a table of colours sampled along its line.
// readCss blanks the comments, finds the function and its closing bracket, and has splitTop cut
// the body into arguments and each argument into words; position then reads the places and mix
// blends neighbouring stops. The whole list of stops is gathered before the default space is
// chosen, lengths are checked and missing positions filled in, because these steps depend on all
// of it. The working copies keep the byte length of the text, so an offset found in one holds in
// the others and in error messages.
enum class HueMethod { shorter, longer, increasing, decreasing };
// Decides which units position() accepts (angles for conic, lengths for the other two) and the
// name reported; the sampling is the same for all three.
enum class Kind { linear, radial, conic };

// text is a view, so the string it was cut from must outlive the token; offset counts from the
// start of the file, not of the argument.
struct Token {
    std::size_t offset;
    std::string_view text;
};

// position stays empty until the fix-up in readCss, which fills it for every stop. A hint is in
// the same measure as the positions, a fraction or px.
struct CssStop {
    CssColor color;
    std::optional<double> position;
    std::optional<double> hint; // a hint between this stop and the next
};

// A position beyond this many gradient lengths is refused: no table entry could tell it apart.
constexpr double positionLimit = 1e4;

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be. The change is byte for byte, so offsets hold.
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The text with each comment's bytes, but its line breaks, made spaces, so that
// offsets and places stay those of the file. An unclosed comment runs to the end.
std::string withoutComments(std::string_view text) {
    std::string out(text);
    char quote = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (c != '/' || i + 1 >= out.size() || out[i + 1] != '*') continue;
        const std::size_t end = out.find("*/", i + 2);
        const std::size_t stop = end == std::string::npos ? out.size() : end + 2;
        for (std::size_t k = i; k < stop; ++k)
            if (out[k] != '\n') out[k] = ' ';
        i = stop - 1;
    }
    return out;
}

// Splits text (at base in the file) at top-level separators: commas, or
// spaces when spaces is set.
std::vector<Token> splitTop(std::string_view text, std::size_t base, bool spaces) {
    std::vector<Token> out;
    int depth = 0;
    std::size_t start = 0;
    // Trims the piece from start to end and stores it with its place in the file. Between spaces
    // empty pieces are dropped, so runs of blanks count as one; between commas they are kept, so
    // that "red,,blue" yields an empty argument which readCss can refuse.
    const auto push = [&](std::size_t end) {
        std::size_t a = start, b = end;
        while (a < b && isSpace(text[a]))
            ++a;
        while (b > a && isSpace(text[b - 1]))
            --b;
        if (b > a || !spaces) out.push_back({base + a, text.substr(a, b - a)});
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Separators count only outside brackets: "red 10%, rgb(0, 0, 0)" splits at its first
        // comma into two pieces, and the commas within rgb() stay.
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

struct Unit {
    std::string_view name;
    double factor; // to px, to a turn, or to a fraction
};
// CSS fixes 96 px to the inch, and the other factors follow from it: 2.54 cm, 25.4 mm, 101.6 q, 72
// pt or 6 pc make one inch.
constexpr Unit absoluteLengths[] = {{"px", 1},         {"cm", 96 / 2.54}, {"mm", 96 / 25.4},
                                    {"q", 96 / 101.6}, {"in", 96},        {"pt", 96.0 / 72},
                                    {"pc", 16}};
// Looked up just to give a clearer reason for the refusal; none of these is ever converted.
constexpr std::string_view relativeLengths[] = {"em",   "rem",  "ex", "ch",  "vw", "vh",
                                                "vmin", "vmax", "lh", "cqw", "cqh"};
// Factors to a turn, the whole of a conic gradient's line: 90deg becomes 90 / 360 = 0.25.
constexpr Unit angles[] = {
    {"deg", 1.0 / 360}, {"grad", 1.0 / 400}, {"rad", 0.5 / std::numbers::pi}, {"turn", 1}};

// A position of a stop or hint as a fraction of the gradient line, or px when
// pixels is set (a length, kept for a repeating gradient's period); a fault says why not.
struct Position {
    double value = 0;
    bool pixels = false;
};

std::optional<Position> position(std::string_view token, Kind kind,
                                 const std::optional<double> &length, std::string &fault) {
    const std::string t = lower(token);
    // Reads what precedes a unit of the given length. The unit loops below rely on parseNumber
    // refusing leftover letters, since endings overlap: "100grad" also ends in "rad", which leaves
    // "100g", and "10vmin" ends in "in", which leaves "10vm".
    const auto number = [&](std::size_t unitSize) {
        return parseNumber(std::string_view(t).substr(0, t.size() - unitSize));
    };
    std::optional<Position> out;
    // A bare zero needs no unit and means the same in every measure, so it is taken before the
    // kind matters.
    if (t == "0") {
        out = Position{0, false};
    } else if (t.ends_with('%')) {
        if (const std::optional<double> p = number(1)) out = Position{*p / 100, false};
    } else if (t.starts_with("calc(") || t.starts_with("min(") || t.starts_with("max(") ||
               t.starts_with("clamp(") || t.starts_with("var(")) {
        fault = quotedInput(token) + ": positions computed by " + t.substr(0, t.find('(')) +
                "() are not read";
        return std::nullopt;
    } else if (kind == Kind::conic) {
        for (const Unit &u : angles)
            if (t.ends_with(u.name))
                if (const std::optional<double> a = number(u.name.size()))
                    out = Position{*a * u.factor, false};
        if (!out) {
            fault = quotedInput(token) + " is not a position: a conic gradient's positions are "
                                         "angles or percentages";
            return std::nullopt;
        }
    } else {
        for (const Unit &u : absoluteLengths)
            if (!out && t.ends_with(u.name))
                if (const std::optional<double> px = number(u.name.size())) {
                    // With the line's length known, a length becomes a fraction at once: 1in on a
                    // line of 192 px is 96 / 192 = 0.5. Without it the px value is kept and
                    // marked, and readCss decides whether it can be used.
                    if (length)
                        out = Position{*px * u.factor / *length, false};
                    else
                        out = Position{*px * u.factor, true};
                }
        if (!out)
            for (std::string_view unit : relativeLengths)
                if (t.ends_with(unit) && number(unit.size())) {
                    fault = quotedInput(token) + ": a length in " + std::string(unit) +
                            " depends on the page; give positions in percent or px";
                    return std::nullopt;
                }
        if (!out) {
            fault = quotedInput(token) + " is not a position";
            return std::nullopt;
        }
    }
    if (!out) {
        fault = quotedInput(token) + " is not a position";
        return std::nullopt;
    }
    // Written as a negated "<=" so that NaN is refused along with values too large; a plain ">"
    // would let it pass. Dividing by a zero length ends here as well, as infinity or NaN.
    if (!(std::abs(out->value) <= (out->pixels ? 1e9 : positionLimit))) {
        fault = "the position " + quotedInput(token) + " is out of range";
        return std::nullopt;
    }
    return out;
}

// Interpolates x and y at weight w in space, premultiplied, the hue (if any) by method;
// the result brought into sRGB by clipping each channel, as Chromium does.
Rgba mix(const CssColor &x, const CssColor &y, double w, CssSpace space, HueMethod method) {
    // sRGB from the numbers as given, without a round trip through linear light.
    const bool srgb = space == CssSpace::srgb;
    std::array<double, 3> a = srgb ? x.srgb : linearToSpace(x.linear, space),
                          b = srgb ? y.srgb : linearToSpace(y.linear, space);
    const double alphaA = x.rgba.a, alphaB = y.rgba.a;
    const int hue = hueCoordinate(space);
    if (hue >= 0) {
        const auto k = static_cast<std::size_t>(hue);
        // References into a and b, so the shifts below change the coordinates that the loop
        // further down blends.
        double &h0 = a[k], &h1 = b[k];
        if (std::isnan(h0)) h0 = std::isnan(h1) ? 0 : h1; // a grey takes the other's hue
        if (std::isnan(h1)) h1 = h0;
        const double d = h1 - h0;
        // Adds a full turn to one end so that a straight blend runs the wanted way round. Shorter
        // from 350 to 10: d is -340, the end becomes 370, and halfway lies 360, which is 0. Longer
        // from 10 to 50: the start becomes 370, and halfway lies 210. Equal hues give a whole turn
        // under longer and stay put under the rest. One shift is enough while both hues lie within
        // one turn.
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
    const double alpha = alphaA + (alphaB - alphaA) * w;
    std::array<double, 3> out{};
    for (std::size_t k = 0; k < 3; ++k) {
        // The hue is an angle, not an amount of light, so it is blended without the alpha weight,
        // and fmod takes off the turn added above.
        if (static_cast<int>(k) == hue) {
            out[k] = std::fmod(a[k] + (b[k] - a[k]) * w, 360.0);
            continue;
        }
        // Weighting by alpha keeps a transparent stop from tinting its neighbour: opaque red to
        // blue of alpha 0, halfway, gives red 0.5 / 0.5 = 1, blue 0 and alpha 0.5. When the
        // blended alpha is 0 there is nothing to divide by, and the plain blend is taken.
        const double pa = a[k] * alphaA, pb = b[k] * alphaB;
        out[k] = alpha > 0 ? (pa + (pb - pa) * w) / alpha : a[k] + (b[k] - a[k]) * w;
    }
    if (srgb)
        return {std::clamp(out[0], 0.0, 1.0), std::clamp(out[1], 0.0, 1.0),
                std::clamp(out[2], 0.0, 1.0), std::clamp(alpha, 0.0, 1.0)};
    return clippedSrgb(spaceToLinear(out, space), alpha);
}

// Tested on linear light, as 0 and 1 are the limits there just as in encoded sRGB; the small
// margin absorbs rounding from the colour conversions.
bool inGamut(const CssColor &c) {
    return std::all_of(c.linear.begin(), c.linear.end(),
                       [](double v) { return v >= -1e-12 && v <= 1 + 1e-12; });
}

// Whether a function name at `at` of text begins there or after a prefix such as
// "repeating-" or "-webkit-", not inside a longer word.
bool startsName(std::string_view text, std::size_t at) {
    if (at == 0) return true;
    // A hyphen passes, which admits the prefixes, while "mylinear-gradient(" is refused for the
    // 'y'.
    const char c = text[at - 1];
    return !(std::isalnum(static_cast<unsigned char>(c)) || c == '_');
}

} // namespace

Result<Source> readCss(std::string_view text, const std::string &file, const ReadOptions &options) {
    if (isBinary(text)) return Error{file, "", "not a CSS gradient: the file holds binary data"};
    const std::string clean = withoutComments(text);
    const std::string folded = lower(clean);
    std::size_t start = std::string::npos;
    Kind kind = Kind::linear;
    for (const auto &[name, k] :
         {std::pair{"linear-gradient(", Kind::linear}, std::pair{"radial-gradient(", Kind::radial},
          std::pair{"conic-gradient(", Kind::conic}}) {
        // For each name the search goes on past matches inside longer words and stops at the first
        // real one. The earliest of the three wins; npos, the largest size_t, loses to any find.
        for (std::size_t at = folded.find(name); at != std::string::npos;
             at = folded.find(name, at + 1)) {
            if (!startsName(folded, at)) continue;
            if (at < start) start = at, kind = k;
            break;
        }
    }
    if (start == std::string::npos)
        return Error{file, "",
                     "no linear-gradient(), radial-gradient() or conic-gradient() in the file"};
    // "repeating-" is ten characters long, and start >= 10 keeps the subtraction from wrapping
    // below zero.
    const bool repeating = start >= 10 && folded.compare(start - 10, 10, "repeating-") == 0;
    const std::size_t open = folded.find('(', start);
    int depth = 0;
    std::size_t close = std::string::npos;
    for (std::size_t i = open; i < clean.size(); ++i) {
        // Finds the bracket matching the gradient's own, which counts as level 1, so brackets of
        // inner functions do not end the body.
        if (clean[i] == '(' && ++depth > maxNesting)
            return errorAt(file, text, i,
                           "functions nested deeper than " + std::to_string(maxNesting));
        if (clean[i] == ')' && --depth == 0) {
            close = i;
            break;
        }
    }
    if (close == std::string::npos) return errorAt(file, text, open, "the gradient is not closed");
    const std::string_view body = std::string_view(clean).substr(open + 1, close - open - 1);
    const std::vector<Token> args = splitTop(body, open + 1, false);
    if (args.size() > maxStops) return errorAt(file, text, open, "too many colour stops");

    CssSpace space = CssSpace::srgb;
    bool spaceGiven = false, legacy = true, pixels = false, fractions = false;
    HueMethod method = HueMethod::shorter;
    std::vector<CssStop> stops;
    std::vector<std::size_t> stopOffsets;
    int hints = 0;
    // Reads a position and notes which measures the gradient uses, for the check on lengths after
    // the loop. A bare "0" sets neither flag, as it fits both px and fractions.
    const auto place = [&](const Token &t, std::string &fault) -> std::optional<double> {
        const std::optional<Position> p = position(t.text, kind, options.length, fault);
        if (!p) return std::nullopt;
        if (p->pixels)
            pixels = true;
        else if (t.text != "0")
            fractions = true;
        return p->value;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Token &arg = args[i];
        const std::vector<Token> parts = splitTop(arg.text, arg.offset, true);
        if (parts.empty()) return errorAt(file, text, arg.offset, "an empty argument");
        std::string colorError;
        const std::optional<CssColor> color = parseCssColor(parts[0].text, colorError);
        // A colour function that fails is a broken stop, not the preamble (which has no
        // function but a computed angle).
        const std::string head = lower(parts[0].text.substr(0, parts[0].text.find('(')));
        // The computed forms are left out because an angle may be written so: calc(1turn - 45deg)
        // as the first argument still counts as the preamble.
        const bool function = parts[0].text.find('(') != std::string_view::npos && head != "calc" &&
                              head != "min" && head != "max" && head != "clamp" && head != "var";
        if (!color && i == 0 && !function) {
            // The preamble: a direction, angle, shape or start, and the interpolation space.
            for (std::size_t k = 0; k < parts.size(); ++k) {
                // "in" may follow a direction, as in "to right in oklch longer hue": the space is
                // the next word, and the method counts only when "hue" comes after it. The other
                // words of the preamble do not affect the samples.
                if (lower(parts[k].text) != "in") continue;
                if (k + 1 >= parts.size())
                    return errorAt(file, text, parts[k].offset, "'in' names no colour space");
                const std::optional<CssSpace> named = cssSpaceNamed(parts[k + 1].text);
                if (!named)
                    return errorAt(file, text, parts[k + 1].offset,
                                   "the colour space " + quotedInput(parts[k + 1].text) +
                                       " is not one this reader interpolates in");
                space = *named;
                spaceGiven = true;
                if (k + 3 < parts.size() && lower(parts[k + 3].text) == "hue") {
                    const std::string m = lower(parts[k + 2].text);
                    if (hueCoordinate(space) < 0)
                        return errorAt(file, text, parts[k + 2].offset,
                                       "a hue method needs a space with a hue");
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
            std::string fault;
            // A single word that is no colour may be a hint, as 30% in "red, 30%, blue". It is
            // read by position() first and by place() again once accepted, so a rejected word
            // leaves the unit flags alone.
            if (parts.size() == 1 && !function) {
                const std::optional<Position> p =
                    position(parts[0].text, kind, options.length, fault);
                if (p) {
                    if (stops.empty() || stops.back().hint || i + 1 == args.size())
                        return errorAt(file, text, arg.offset,
                                       "a colour hint must lie between two colour stops");
                    stops.back().hint = place(parts[0], fault);
                    ++hints;
                    continue;
                }
                // A length where a colour should be: the position's reason says more.
                if (fault.find("not a position") == std::string::npos)
                    return errorAt(file, text, parts[0].offset, fault);
            }
            return errorAt(file, text, parts[0].offset, colorError);
        }
        // One colour outside the legacy forms is enough to change the default space for the whole
        // gradient, so the default is settled after the loop.
        legacy = legacy && color->legacy;
        if (parts.size() > 3)
            return errorAt(file, text, parts[3].offset, "a colour stop has at most two positions");
        if (parts.size() == 1) {
            stops.push_back({*color, std::nullopt, std::nullopt});
            stopOffsets.push_back(parts[0].offset);
        } else {
            // Each position makes a stop of its own: "red 10% 30%" becomes red at 0.1 and red at
            // 0.3, a flat band. stopOffsets grows in step with stops, so one index serves both.
            for (std::size_t k = 1; k < parts.size(); ++k) {
                std::string fault;
                const std::optional<double> p = place(parts[k], fault);
                if (!p) return errorAt(file, text, parts[k].offset, fault);
                stops.push_back({*color, p, std::nullopt});
                stopOffsets.push_back(parts[k].offset);
            }
        }
        // Checked again here because an argument with two positions adds two stops.
        if (stops.size() > maxStops)
            return errorAt(file, text, arg.offset, "too many colour stops");
    }
    if (stops.size() < 2) return errorAt(file, text, open, "a gradient needs two colour stops");
    if (!spaceGiven && !legacy) space = CssSpace::oklab; // CSS Color 4's default for modern colours

    // A length is placed on the gradient line only through the line's length, which a file
    // alone does not give; a repeating gradient of lengths alone needs none over one period.
    const bool endsGiven = stops.front().position && stops.back().position;
    // Lengths pass in a repeating gradient with no fractions and a last position. "red, blue 40px"
    // works, as the missing first position becomes 0 and the period is 40 px; with the last one
    // missing, the default of 1 below would mean 1 px.
    if (pixels && (!repeating || fractions || !stops.back().position)) {
        std::size_t at = 0;
        for (std::size_t i = 0; i < stops.size() && at == 0; ++i)
            if (stops[i].position) at = stopOffsets[i];
        return errorAt(file, text, at,
                       std::string("a length position needs the gradient's box to place it: ") +
                           (endsGiven || !repeating ? "give its length with --length L (px), "
                                                      "or positions in percent"
                                                    : "give the last stop a length too"));
    }

    // The fix-up: ends at 0 % and 100 %, no stop before an earlier one, gaps spread evenly.
    if (!stops.front().position) stops.front().position = 0.0;
    if (!stops.back().position) stops.back().position = 1.0;
    // Raises each given position to the highest before it: 0 %, 60 %, 40 % become 0, 0.6, 0.6, and
    // the last two form a hard edge.
    double highest = *stops.front().position;
    for (CssStop &s : stops)
        if (s.position) s.position = highest = std::max(highest, *s.position);
    for (std::size_t i = 1; i < stops.size();) {
        if (stops[i].position) {
            ++i;
            continue;
        }
        // Finds the end of a run of stops without positions; it cannot overrun, since the last
        // stop has one by now. With 0, two gaps and 0.9, i is 1 and j is 3, and the gaps become
        // 0.3 and 0.6.
        std::size_t j = i;
        while (!stops[j].position)
            ++j;
        const double from = *stops[i - 1].position, to = *stops[j].position;
        for (std::size_t k = i; k < j; ++k)
            stops[k].position = from + (to - from) * static_cast<double>(k - i + 1) /
                                           static_cast<double>(j - i + 1);
        i = j;
    }

    Source source;
    source.format = "css";
    source.name =
        std::string(repeating ? "repeating-" : "") + (kind == Kind::linear   ? "linear-gradient"
                                                      : kind == Kind::radial ? "radial-gradient"
                                                                             : "conic-gradient");
    source.stopCount = stops.size();
    // A repeating gradient is read over one period, its first stop to its last.
    const double first = *stops.front().position, last = *stops.back().position;
    // A period of zero would make every entry fall on one place and the division by span below
    // impossible.
    if (repeating && !(last > first))
        return errorAt(file, text, stopOffsets.back(),
                       "a repeating gradient's stops span nothing: its first and last lie at "
                       "one position");
    const double from = repeating ? first : 0, span = repeating ? last - first : 1;
    int hardEdges = 0;
    for (std::size_t i = 0; i + 1 < stops.size(); ++i)
        hardEdges += *stops[i].position == *stops[i + 1].position ? 1 : 0;
    for (int e = 0; e < tableSize; ++e) {
        // Entry 0 lies at the start of the span and entry 255 at its end. The last stop's colour
        // is the default, and holds for entries at or past the last position.
        const double t = from + span * (e / 255.0);
        Rgba c = stops.back().color.rgba;
        if (t <= *stops.front().position) {
            c = stops.front().color.rgba;
        } else {
            for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
                const double p0 = *stops[i].position, p1 = *stops[i + 1].position;
                // The interval is half open, so at a hard edge inside the line the later colour
                // wins. Two stops at one position never match, which keeps the division by p1 - p0
                // from being one by zero.
                if (!(t >= p0 && t < p1)) continue;
                double w = (t - p0) / (p1 - p0);
                if (stops[i].hint) {
                    // Bends the weight so that the blend is half done at the hint: with h = 0.25
                    // the exponent is 0.5, and w = 0.25 becomes 0.5. The logarithm fails at the
                    // ends, so a hint on the first stop shows the second colour at once, and one
                    // on the second stop holds the first colour up to it.
                    const double h = std::clamp((*stops[i].hint - p0) / (p1 - p0), 0.0, 1.0);
                    w = h <= 0 ? 1 : h >= 1 ? 0 : std::pow(w, std::log(0.5) / std::log(h));
                }
                c = mix(stops[i].color, stops[i + 1].color, w, space, method);
                break;
            }
        }
        source.samples[e] = c;
    }
    bool constantAlpha = true, allInGamut = true;
    for (const CssStop &s : stops) {
        constantAlpha = constantAlpha && s.color.rgba.a == stops.front().color.rgba.a;
        allInGamut = allInGamut && inGamut(s.color);
    }
    // CSS lets stops lie beyond the ends of the gradient line; the spectrum keeps 0..100 %.
    const bool beyond = !repeating && (first < 0 || last > 1);
    if (beyond) source.dropped.push_back("the gradient beyond 0..100 %, cut off at the ends");
    if (repeating)
        source.dropped.push_back("the repetitions: one period read, from its first stop to its "
                                 "last");
    // Stops are handed on as they stand only if straight lines in sRGB between them give the same
    // gradient. Varying alpha bends the lines through premultiplication, and an out-of-gamut
    // colour is already clipped in rgba, so its line would differ from the clipped blend.
    if (space == CssSpace::srgb && hints == 0 && hardEdges == 0 && constantAlpha && !beyond &&
        allInGamut) {
        std::vector<Stop> linear;
        linear.reserve(stops.size());
        // Rescales to 0..1 over the span read: in a period from 20 px to 60 px, a stop at 30 px
        // lands at 10 / 40 = 0.25.
        for (const CssStop &s : stops)
            linear.push_back({(*s.position - from) / span, s.color.rgba});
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
