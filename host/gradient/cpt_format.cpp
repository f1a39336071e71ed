// GMT colour palette tables as GMT 6 reads them: slices "z0 colour z1 colour"
// or categories "key colour", the z range mapped to 0..1. A colour is r g b,
// r/g/b, a grey, an X11 name, #rrggbb, h-s-v or c/m/y/k (percent), with an
// optional @transparency; a slice may end with an annotation flag L, U or B
// and a ";label". The B, F and N colours are reported and left out.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/gradient/colour_names.h"
#include "host/gradient/source.h"
#include "host/gradient/text_input.h"

namespace tintaro::host::gradient {

namespace {

// How colours written as separate numbers are read, and how many numbers make one: four for cmyk,
// three otherwise. Colours written as one token do not depend on it.
enum class Model { rgb, hsv, cmyk };

// A node as the file wrote it: its colour in 0..1 sRGB, and, for
// interpolation in HSV, its hue (degrees), saturation and value.
struct Node {
    double rgb[3];
    double hsv[3];
    // 1 is opaque. Only a one-token colour can carry a transparency; separate numbers give 1.
    double alpha;
};

// One row of the table, with z1 above z0. Where two slices meet, the c1 of the lower and the c0 of
// the upper may differ, which makes a hard step.
struct Slice {
    double z0, z1;
    Node c0, c1;
    std::size_t offset; // of z0, for messages
};

// A failure in one field. The offset counts from the start of the whole text, so readCpt can hand
// it to errorAt as it is.
struct Fault {
    std::size_t offset;
    std::string message;
};

// Fills both forms, so that readCpt can interpolate in either. rgbToHsv gives the hue as a turn,
// hence the factor 360.
Node fromRgb(double r, double g, double b, double alpha) {
    Node n{{r, g, b}, {}, alpha};
    double h, s, v;
    rgbToHsv({r, g, b, 1}, h, s, v);
    n.hsv[0] = h * 360, n.hsv[1] = s, n.hsv[2] = v;
    return n;
}

// Keeps h, s and v as written rather than deriving them from the rgb, which could not tell a hue
// of 360 from 0, nor give back the hue of a grey.
Node fromHsv(double h, double s, double v, double alpha) {
    const Rgba c = hsvToRgb(h / 360, s, v, 1);
    return {{c.r, c.g, c.b}, {h, s, v}, alpha};
}

// Black scales what each ink leaves: 0/50/100/20 gives k = 0.8 and the colour 0.8, 0.4, 0.
Node fromCmyk(const double (&p)[4], double alpha) {
    const double k = 1 - p[3] / 100;
    return fromRgb((1 - p[0] / 100) * k, (1 - p[1] / 100) * k, (1 - p[2] / 100) * k, alpha);
}

// Splits a token at sep; a '-' that starts a number or an exponent is a sign, not a separator.
std::vector<Span> splitAt(const Span &token, char sep) {
    std::vector<Span> parts;
    const std::string_view t = token.text;
    std::size_t a = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != sep) continue;
        // "1e-3-0.5-1" gives "1e-3", "0.5" and "1", and "-5" stays whole. The i == a test comes
        // first, so t[i - 1] is not read at the start of the token.
        if (sep == '-' && (i == a || t[i - 1] == 'e' || t[i - 1] == 'E')) continue;
        parts.push_back({token.offset + a, t.substr(a, i - a)});
        a = i + 1;
    }
    // The rest is pushed even when it is empty, so there is at least one part, and "1/2/" counts
    // as three.
    parts.push_back({token.offset + a, t.substr(a)});
    return parts;
}

// Reads one component, with both ends of low..high allowed. fault is set exactly when the result
// is empty, which is what lets callers read it after a failure.
std::optional<double> number(const Span &s, double low, double high, std::optional<Fault> &fault) {
    const std::optional<double> n = parseNumber(s.text);
    if (!n) {
        fault = Fault{s.offset, quotedInput(s.text) + " is not a number"};
        return std::nullopt;
    }
    if (*n < low || *n > high) {
        char range[64];
        std::snprintf(range, sizeof range, "%g..%g", low, high);
        fault = Fault{s.offset, "a colour component lies outside " + std::string(range)};
        return std::nullopt;
    }
    return n;
}

// A colour written as one token: grey, r/g/b, c/m/y/k, h-s-v, #rrggbb or a name.
std::optional<Node> oneTokenColor(Span token, std::optional<Fault> &fault) {
    double alpha = 1;
    // The transparency is a percentage: "red@25" gives alpha 0.75 and leaves "red" to be read as
    // the colour below.
    if (const std::size_t at = token.text.find('@'); at != std::string_view::npos) {
        const Span t{token.offset + at + 1, token.text.substr(at + 1)};
        const std::optional<double> transparency = number(t, 0, 100, fault);
        if (!transparency) return std::nullopt;
        alpha = 1 - *transparency / 100;
        token.text = token.text.substr(0, at);
    }
    const std::string_view t = token.text;
    // A leading p can mean a pattern, but names such as pink start with it too, so the name table
    // is asked before the token is refused. Empty text must be caught here, because the tests that
    // follow read t[0].
    if (t.empty() || t == "-" || t[0] == 'p' || t[0] == 'P') {
        if (const std::optional<uint32_t> rgb = x11NamedColor(t))
            return fromRgb(((*rgb >> 16) & 255) / 255.0, ((*rgb >> 8) & 255) / 255.0,
                           (*rgb & 255) / 255.0, alpha);
        fault = Fault{token.offset, quotedInput(t) + " is a pattern or no colour, which a "
                                                     "gradient cannot hold"};
        return std::nullopt;
    }
    if (t[0] == '#') {
        int v[6] = {};
        bool hex = t.size() == 7;
        // A token of the wrong length starts with hex false and skips the loop, so t[i + 1] stays
        // inside the token. A -1 marks a character that is no hex digit and ends the loop.
        for (std::size_t i = 0; hex && i < 6; ++i) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(t[i + 1])));
            v[i] = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            hex = v[i] >= 0;
        }
        if (!hex) {
            fault = Fault{token.offset, quotedInput(t) + " is not a #rrggbb colour"};
            return std::nullopt;
        }
        // Two digits make one byte: #ff8000 gives 255, 128 and 0, each divided by 255.
        return fromRgb((v[0] * 16 + v[1]) / 255.0, (v[2] * 16 + v[3]) / 255.0,
                       (v[4] * 16 + v[5]) / 255.0, alpha);
    }
    if (std::isalpha(static_cast<unsigned char>(t[0]))) {
        const std::optional<uint32_t> rgb = x11NamedColor(t);
        if (!rgb) {
            fault = Fault{token.offset, quotedInput(t) + " is not a colour name GMT knows"};
            return std::nullopt;
        }
        return fromRgb(((*rgb >> 16) & 255) / 255.0, ((*rgb >> 8) & 255) / 255.0,
                       (*rgb & 255) / 255.0, alpha);
    }
    const std::vector<Span> slash = splitAt(token, '/');
    // The number of parts picks the form, whatever the file's colour model: 255/128/0 is r/g/b out
    // of 255, and 0/50/100/20 is c/m/y/k in percent.
    if (slash.size() == 3 || slash.size() == 4) {
        double v[4] = {};
        const double top = slash.size() == 3 ? 255 : 100;
        for (std::size_t k = 0; k < slash.size(); ++k) {
            const std::optional<double> n = number(slash[k], 0, top, fault);
            if (!n) return std::nullopt;
            v[k] = *n;
        }
        if (slash.size() == 3) return fromRgb(v[0] / 255, v[1] / 255, v[2] / 255, alpha);
        return fromCmyk({v[0], v[1], v[2], v[3]}, alpha);
    }
    const std::vector<Span> dash = splitAt(token, '-');
    if (dash.size() == 3) {
        const std::optional<double> h = number(dash[0], 0, 360, fault);
        // Each part is read only if the one before it succeeded, so fault describes the leftmost
        // bad part.
        const std::optional<double> s = h ? number(dash[1], 0, 1, fault) : std::nullopt;
        const std::optional<double> v = s ? number(dash[2], 0, 1, fault) : std::nullopt;
        if (!v) return std::nullopt;
        return fromHsv(*h, *s, *v, alpha);
    }
    // Any other number of parts fits no form. A lone "-5" is not split, since its '-' is a sign,
    // and goes on to fail the grey range.
    if (slash.size() != 1 || dash.size() != 1) {
        fault = Fault{token.offset, quotedInput(t) + " is not r/g/b, c/m/y/k or h-s-v"};
        return std::nullopt;
    }
    const std::optional<double> grey = number(token, 0, 255, fault);
    if (!grey) return std::nullopt;
    return fromRgb(*grey / 255, *grey / 255, *grey / 255, alpha);
}

// A colour written as separate numbers in the file's model: r g b, h s v or c m y k.
std::optional<Node> numbersColor(std::span<const Span> f, Model model,
                                 std::optional<Fault> &fault) {
    // f must hold no more than four fields, the size of v. readCpt keeps to this by passing
    // perColor of them.
    double v[4] = {};
    for (std::size_t k = 0; k < f.size(); ++k) {
        const double top = model == Model::rgb    ? 255
                           : model == Model::cmyk ? 100
                           : k == 0               ? 360
                                                  : 1;
        const std::optional<double> n = number(f[k], 0, top, fault);
        if (!n) return std::nullopt;
        v[k] = *n;
    }
    if (model == Model::hsv) return fromHsv(v[0], v[1], v[2], 1);
    if (model == Model::cmyk) return fromCmyk({v[0], v[1], v[2], v[3]}, 1);
    return fromRgb(v[0] / 255, v[1] / 255, v[2] / 255, 1);
}

// %g keeps six significant digits, so a z value in a message may be rounded.
std::string formatNumber(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

} // namespace

// Works in two stages: the lines are collected as slices or categories, with settings picked up
// from '#' lines on the way, and then tableSize samples are taken from them. The first bad line
// ends the reading with an Error at its place. What the gradient cannot hold, but the file may
// contain, is told in source.dropped.
Result<Source> readCpt(std::string_view text, const std::string &file) {
    if (isBinary(text)) return Error{file, "", "not a colour table: the file holds binary data"};
    Model model = Model::rgb;
    bool hsvInterpolation = false;
    std::vector<Slice> slices;
    // Each colour with the offset of its key, which the error for a mixed table points to.
    std::vector<std::pair<Node, std::size_t>> categories;
    std::vector<std::string> ignored;
    int flagged = 0, labelled = 0;
    bool hinged = false, cyclic = false;
    std::optional<std::pair<double, double>> defaultRange; // "# RANGE = low/high" around 0
    const auto fail = [&](std::size_t offset, std::string message) {
        return errorAt(file, text, offset, std::move(message));
    };
    for (const Span &l : splitLines(text)) {
        std::string_view line = l.text;
        const std::size_t base = l.offset;
        std::size_t first = 0;
        while (first < line.size() && isSpace(line[first]))
            ++first;
        if (first < line.size() && line[first] == '#') {
            // Spaces are dropped first, so "# COLOR_MODEL = +HSV" becomes "COLOR_MODEL=+HSV" and
            // the fixed key lengths of 6 and 12 below fit.
            std::string comment(line.substr(first + 1));
            comment.erase(
                std::remove_if(comment.begin(), comment.end(), [](char c) { return isSpace(c); }),
                comment.end());
            std::string word = comment;
            for (char &c : word)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // The word must be the whole comment: "# HARD_HINGE" counts, "# HARD_HINGE here" does
            // not.
            hinged = hinged || word == "HARD_HINGE" || word == "SOFT_HINGE";
            cyclic = cyclic || word == "CYCLIC";
            if (comment.size() > 6) {
                // Only this copy is put in upper case. The value is taken from comment as written,
                // because "HSV" and "hsv" mean different things.
                std::string key = comment.substr(0, std::min<std::size_t>(12, comment.size()));
                for (char &c : key)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                if (key.starts_with("RANGE=")) {
                    const std::string range = comment.substr(6);
                    const std::size_t slash = range.find('/', 1);
                    const std::optional<double> low = parseNumber(range.substr(0, slash));
                    const std::optional<double> high = slash == std::string::npos
                                                           ? std::nullopt
                                                           : parseNumber(range.substr(slash + 1));
                    // The range must have 0 strictly inside, since the hinge is laid there. Any
                    // other range is passed over without an error.
                    if (low && high && *low < 0 && *high > 0) defaultRange = {*low, *high};
                }
                if (key == "COLOR_MODEL=") {
                    // GMT 6: "+HSV" and lowercase "hsv" interpolate in HSV; plain "HSV" only
                    // says how the colours are written, each slice being interpolated in RGB.
                    const std::string name = comment.substr(12);
                    Model m;
                    bool inHsv = false;
                    if (name == "RGB" || name == "+RGB" || name == "rgb")
                        m = Model::rgb;
                    else if (name == "HSV")
                        m = Model::hsv;
                    else if (name == "+HSV" || name == "hsv")
                        m = Model::hsv, inHsv = true;
                    else if (name == "CMYK" || name == "+CMYK" || name == "cmyk")
                        m = Model::cmyk;
                    else
                        return fail(base + first, "the colour model is not RGB, HSV or CMYK");
                    // The slices read so far hold the old model's numbers.
                    if ((!slices.empty() || !categories.empty()) &&
                        (m != model || inHsv != hsvInterpolation))
                        return fail(base + first, "the colour model changes after the first slice");
                    model = m;
                    hsvInterpolation = inHsv;
                }
            }
            continue;
        }
        // A label runs to the end of the line.
        if (const std::size_t semicolon = line.find(';'); semicolon != std::string_view::npos) {
            // Cut before the line is split, so that the words of a label are not counted as
            // fields.
            line = line.substr(0, semicolon);
            ++labelled;
        }
        std::vector<Span> f = splitFields(line, base);
        // A trailing comment after the fields.
        for (std::size_t k = 1; k < f.size(); ++k)
            if (f[k].text[0] == '#' && f[k].text.size() != 7) {
                // A field of seven characters is kept, as it may be a #rrggbb colour.
                f.resize(k);
                break;
            }
        if (f.empty()) continue;
        // These letters count only as the first field of a line; a B at the end of a slice is the
        // annotation flag handled below.
        if (f[0].text == "B" || f[0].text == "F" || f[0].text == "N") {
            ignored.emplace_back(f[0].text);
            continue;
        }
        // The annotation flag says where to annotate a colour bar: nothing a gradient shows.
        if (f.size() % 2 == 1 &&
            (f.back().text == "L" || f.back().text == "U" || f.back().text == "B")) {
            f.pop_back();
            ++flagged;
        }
        // A category has 2 fields; a slice has 4 with one-word colours, or with separate numbers
        // 8, and 10 in cmyk.
        const std::size_t perColor = model == Model::cmyk ? 4 : 3;
        std::optional<Fault> fault;
        if (f.size() == 2) {
            // A category: a key and its colour. The key may be a word.
            const std::optional<Node> c = oneTokenColor(f[1], fault);
            if (!c) return fail(fault->offset, fault->message);
            if (categories.size() >= maxStops) return fail(f[0].offset, "too many categories");
            categories.emplace_back(*c, f[0].offset);
            continue;
        }
        std::optional<Node> c0, c1;
        // Becomes 2 when each colour is one word, and 4 or 5 when it is three or four numbers.
        std::size_t z1Field = 0;
        if (f.size() == 4) {
            c0 = oneTokenColor(f[1], fault);
            if (c0) c1 = oneTokenColor(f[3], fault);
            z1Field = 2;
        } else if (f.size() == 2 * (perColor + 1)) {
            const std::span<const Span> all(f);
            // With three numbers to a colour, z0 is field 0, the first colour 1 to 3, z1 field 4
            // and the second colour 5 to 7.
            c0 = numbersColor(all.subspan(1, perColor), model, fault);
            if (c0) c1 = numbersColor(all.subspan(perColor + 2, perColor), model, fault);
            z1Field = perColor + 1;
        } else {
            return fail(f[0].offset, "a slice is 'z0 colour z1 colour' (a colour one word, or " +
                                         std::to_string(perColor) +
                                         " numbers), a category 'key colour'");
        }
        // c1 is tried only after c0 succeeded, so an empty c1 stands for a failure of either, and
        // fault is that of the one that failed.
        if (!c1) return fail(fault->offset, fault->message);
        const std::optional<double> z0 = parseNumber(f[0].text), z1 = parseNumber(f[z1Field].text);
        if (!z0) return fail(f[0].offset, quotedInput(f[0].text) + " is not a number");
        if (!z1) return fail(f[z1Field].offset, quotedInput(f[z1Field].text) + " is not a number");
        // The sampling divides by this width, so equal ends are refused as well. Written as a
        // negation, the test would also refuse a NaN.
        if (!(*z1 > *z0)) return fail(f[z1Field].offset, "a slice's z1 is not above its z0");
        // Two finite ends can still be too far apart: from -1e308 to 1e308 the difference
        // overflows to infinity.
        if (!std::isfinite(*z1 - *z0))
            return fail(f[z1Field].offset, "the slice from " + formatNumber(*z0) + " to " +
                                               formatNumber(*z1) + " is too wide to scale");
        if (!slices.empty()) {
            // As GMT: each slice starts where the one before it ends.
            const double gap = *z0 - slices.back().z1;
            // The tolerance follows the wider of the two slices, so it suits any scale of z:
            // beside a slice 10 wide a mismatch of 1e-8 passes, and between slices 0.001 wide only
            // 1e-12.
            const double scale = std::max(*z1 - *z0, slices.back().z1 - slices.back().z0);
            if (std::abs(gap) > 1e-9 * scale) {
                // Slices are counted from 0 here: slices.size() is the index the new one would
                // get.
                const std::string between = " between slices " + std::to_string(slices.size() - 1) +
                                            " and " + std::to_string(slices.size());
                return fail(f[0].offset,
                            gap > 0 ? "a gap of size " + formatNumber(gap) + between
                                    : "an overlap of size " + formatNumber(-gap) + between);
            }
            // Slices that each have a finite width can still add up to an infinite range, and the
            // sampling needs the whole width.
            if (!std::isfinite(*z1 - slices.front().z0))
                return fail(f[z1Field].offset, "the z range from " +
                                                   formatNumber(slices.front().z0) + " to " +
                                                   formatNumber(*z1) + " is too wide to scale");
        }
        if (slices.size() >= maxStops) return fail(f[0].offset, "too many slices");
        slices.push_back({*z0, *z1, *c0, *c1, f[0].offset});
    }
    // Both kinds are collected side by side while reading, so a mixture is noticed only here.
    if (!slices.empty() && !categories.empty())
        return fail(categories.front().second,
                    "a category 'key colour' in a table of slices 'z0 colour z1 colour'");
    if (slices.empty() && categories.empty())
        return Error{file, "", "the colour table has no slices"};

    Source source;
    source.format = "cpt";
    const auto rgba = [](const Node &n) { return Rgba{n.rgb[0], n.rgb[1], n.rgb[2], n.alpha}; };
    if (!categories.empty()) {
        // Categories have no z to place them by: they are read as equal steps in the order the
        // file gives them, as GMT's colour bar draws one equal box per key.
        const std::size_t n = categories.size();
        for (int e = 0; e < tableSize; ++e) {
            // Integer division gives each category an even share. With 3 categories and 256
            // entries, e = 85 gives 255 / 256 = 0 and e = 86 gives 258 / 256 = 1.
            const auto k = std::min(n - 1, static_cast<std::size_t>(e * n / tableSize));
            source.samples[e] = rgba(categories[k].first);
        }
        source.stopCount = n;
        source.dropped.push_back(std::to_string(n) +
                                 " categories, read as equal steps in the file's order");
    } else {
        // A hinged palette written on -1..1 is laid on its default range as makecpt lays it:
        // -1..0 onto low..0, 0..1 onto 0..high. (Without a hinge the range only rescales.)
        if (hinged && defaultRange && slices.front().z0 == -1 && slices.back().z1 == 1) {
            const auto lay = [&](double z) {
                // With the range -8000/5000, a z of -0.5 becomes 0.5 * -8000 = -4000, and 0.5
                // becomes 2500.
                return z < 0 ? -z * defaultRange->first : z * defaultRange->second;
            };
            for (Slice &s : slices)
                s.z0 = lay(s.z0), s.z1 = lay(s.z1);
        }
        // Read after the hinge has been laid, because that moves both ends.
        const double zmin = slices.front().z0, zmax = slices.back().z1;
        for (int e = 0; e < tableSize; ++e) {
            // Dividing by 255 puts entry 0 on zmin and entry 255 on zmax.
            const double z = zmin + (zmax - zmin) * (e / 255.0);
            // The last slice is the fallback for zmax, which lies below no z1. The strict
            // comparison gives a z on a shared end to the upper slice, so a hard step shows the
            // new colour from that z on.
            const Slice *slice = &slices.back();
            for (const Slice &s : slices)
                if (z < s.z1) {
                    slice = &s;
                    break;
                }
            // Slices may miss each other by the small tolerance above, and z is rounded, so z can
            // fall just outside its slice. The clamp keeps the blend between the two colours.
            const double w = std::clamp((z - slice->z0) / (slice->z1 - slice->z0), 0.0, 1.0);
            const Node &a = slice->c0, &b = slice->c1;
            const double alpha = a.alpha + (b.alpha - a.alpha) * w;
            if (hsvInterpolation) {
                // Hue, saturation and value as plain numbers: the hue does not take the short way.
                double h[3];
                // From hue 350 to hue 10, halfway is 180 and not 0.
                for (int k = 0; k < 3; ++k)
                    h[k] = a.hsv[k] + (b.hsv[k] - a.hsv[k]) * w;
                source.samples[e] = hsvToRgb(h[0] / 360, h[1], h[2], alpha);
            } else {
                source.samples[e] = {a.rgb[0] + (b.rgb[0] - a.rgb[0]) * w,
                                     a.rgb[1] + (b.rgb[1] - a.rgb[1]) * w,
                                     a.rgb[2] + (b.rgb[2] - a.rgb[2]) * w, alpha};
            }
        }
        // GMT wraps a cyclic palette's z into its range: its top end shows the bottom colour.
        if (cyclic) source.samples[tableSize - 1] = rgba(slices.front().c0);
        // Counts both ends of each slice: 3 slices give 6, or 4 stops when the shared ends merge
        // below.
        source.stopCount = slices.size() * 2;
        // Linear stops describe the table only if it is blended in RGB, has no wrapped top entry,
        // and each slice starts with exactly the colour and alpha the last one ended with.
        // Otherwise linearStops is not set here and the samples carry the gradient.
        bool continuous = !hsvInterpolation && !cyclic;
        for (std::size_t i = 1; i < slices.size() && continuous; ++i)
            continuous = rgba(slices[i].c0) == rgba(slices[i - 1].c1);
        if (continuous) {
            // One stop at 0 for the bottom colour, then one at the upper end of each slice: slices
            // 0..10 and 10..40 give positions 0, 0.25 and 1.
            std::vector<Stop> stops{{0, rgba(slices.front().c0)}};
            for (const Slice &s : slices)
                stops.push_back({(s.z1 - zmin) / (zmax - zmin), rgba(s.c1)});
            stops.back().position = 1;
            // Taken before the move below, after which the size of stops can no longer be relied
            // on.
            source.stopCount = stops.size();
            source.linearStops = std::move(stops);
        }
    }
    if (!ignored.empty()) {
        // Lists the letters in the file's order, so lines B and then N give "B, N".
        std::string names;
        for (const std::string &n : ignored)
            names += (names.empty() ? "" : ", ") + n;
        source.dropped.push_back("the " + names +
                                 " colour(s), which the spectrum has no place for");
    }
    if (flagged > 0 || labelled > 0)
        source.dropped.push_back("annotation flags and labels, which belong to a colour bar");
    return source;
}

} // namespace tintaro::host::gradient
