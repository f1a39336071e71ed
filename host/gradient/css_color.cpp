// CSS Color 4's colour syntaxes and its conversions between spaces, with the
// matrices it publishes; every conversion goes through linear-light sRGB,
// out-of-gamut values kept.
#include "host/gradient/css_color.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <vector>

#include "host/errors/result.h"
#include "host/gradient/colour_names.h"
#include "host/gradient/text_input.h"

namespace tintaro::host::gradient {

namespace {

using Vec = std::array<double, 3>;
using Matrix = std::array<Vec, 3>;

// A component beyond this many times its full scale is no colour: refused
// rather than carried into conversions that would overflow.
constexpr double componentLimit = 1e6;

// Each row gives one output component, as apply expects. The middle row sums to 1, so linear white
// (1, 1, 1) gets Y = 1. The input must be linear light: gamma-encoded values go through decode
// first.
constexpr Matrix srgbToXyz{{{0.41239079926595934, 0.357584339383878, 0.1804807884018343},
                            {0.21263900587151027, 0.715168678767756, 0.07219231536073371},
                            {0.01933081871559182, 0.11919477979462598, 0.9505321522496607}}};
constexpr Matrix xyzToSrgb{{{3.2409699419045226, -1.537383177570094, -0.4986107602930034},
                            {-0.9692436362808796, 1.8759675015077202, 0.04155505740717559},
                            {0.05563007969699366, -0.20397695888897652, 1.0569715142428786}}};
constexpr Matrix p3ToXyz{{{0.4865709486482162, 0.26566769316909306, 0.1982172852343625},
                          {0.2289745640697488, 0.6917385218365064, 0.079286914093745},
                          {0.0, 0.04511338185890264, 1.043944368900976}}};
constexpr Matrix rec2020ToXyz{{{0.6369580483012914, 0.14461690358620832, 0.1688809751641721},
                               {0.2627002120112671, 0.6779980715188708, 0.05930171646986196},
                               {0.0, 0.028072693049087428, 1.060985057710791}}};
// Bradford's adaptation between the D50 and D65 whites.
constexpr Matrix d50ToD65{{{0.955473421488075, -0.02309845494876471, 0.06325924320057072},
                           {-0.0283697093338637, 1.0099953980813041, 0.021041441191917323},
                           {0.012314014864481998, -0.020507649298898964, 1.330365926242124}}};
// The white's XYZ from its chromaticity x = 0.3457, y = 0.3585, scaled to Y = 1: X = x / y, about
// 0.9643, and Z = (1 - x - y) / y, about 0.8251. The Lab conversions divide and multiply by it, so
// both directions must use the same numbers.
constexpr Vec d50White{0.3457 / 0.3585, 1.0, (1.0 - 0.3457 - 0.3585) / 0.3585};

Vec apply(const Matrix &m, const Vec &v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// Adjugate over determinant. It lets linearToSpace derive its reverse matrices from the forward
// constants, so a pair can't drift apart when one is edited. There is no test for a zero
// determinant; m must be invertible.
Matrix inverse(const Matrix &m) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Taking the indices cyclically builds the cofactor's sign into the order of the
            // products, so no (-1)^(i+j) is needed. For i = 0, j = 1 they are a = 2, b = 0, c = 1,
            // d = 2, giving m21·m02 - m22·m01, the negated minor. Rows follow j and columns follow
            // i, which is the transposition the adjugate needs.
            const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
            r[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                (m[static_cast<std::size_t>(a)][static_cast<std::size_t>(c)] *
                     m[static_cast<std::size_t>(b)][static_cast<std::size_t>(d)] -
                 m[static_cast<std::size_t>(a)][static_cast<std::size_t>(d)] *
                     m[static_cast<std::size_t>(b)][static_cast<std::size_t>(c)]) /
                det;
        }
    return r;
}

// sRGB's transfer, extended to negative values by symmetry as CSS Color 4 does.
double decode(double c) { return std::copysign(srgbToLinear(std::abs(c)), c); }
double encode(double c) { return std::copysign(linearToSrgb(std::abs(c)), c); }

// The inverse of rec2020Encode. The encoded breakpoint is beta * 4.5, about 0.0812, where the
// linear and the power pieces meet. Working on the magnitude and restoring the sign keeps pow from
// getting a negative base, which would give NaN for out-of-gamut input.
double rec2020Decode(double c) {
    constexpr double alpha = 1.09929682680944, beta = 0.018053968510807;
    const double a = std::abs(c);
    return std::copysign(a < beta * 4.5 ? a / 4.5 : std::pow((a + alpha - 1) / alpha, 1 / 0.45), c);
}
// Linear below beta, a power curve above. alpha and beta must stay the same as in rec2020Decode,
// or a colour would change on a round trip.
double rec2020Encode(double c) {
    constexpr double alpha = 1.09929682680944, beta = 0.018053968510807;
    const double a = std::abs(c);
    return std::copysign(a < beta ? 4.5 * a : alpha * std::pow(a, 0.45) - (alpha - 1), c);
}

Vec map(const Vec &v, double (*f)(double)) { return {f(v[0]), f(v[1]), f(v[2])}; }

// OKLab with Ottosson's matrices, on linear light of any sign.
Vec linearToOklabVec(const Vec &c) {
    // cbrt is defined for negative arguments, where pow with 1.0 / 3 would give NaN; out-of-gamut
    // colours can make these weighted sums negative. For white each sum is 1, so the result is a
    // lightness of about 1 with the other two near 0.
    const double l = std::cbrt(0.4122214708 * c[0] + 0.5363325363 * c[1] + 0.0514459929 * c[2]);
    const double m = std::cbrt(0.2119034982 * c[0] + 0.6806995451 * c[1] + 0.1073969566 * c[2]);
    const double s = std::cbrt(0.0883024619 * c[0] + 0.2817188376 * c[1] + 0.6299787005 * c[2]);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}
// Undoes linearToOklabVec in reverse order: the second matrix first, then the cube in place of the
// cube root. An integral exponent of 3 keeps the sign of a negative base.
Vec oklabToLinearVec(const Vec &k) {
    const double l = std::pow(k[0] + 0.3963377774 * k[1] + 0.2158037573 * k[2], 3);
    const double m = std::pow(k[0] - 0.1055613458 * k[1] - 0.0638541728 * k[2], 3);
    const double s = std::pow(k[0] - 0.0894841775 * k[1] - 1.2914855480 * k[2], 3);
    return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

// CIE Lab (D50) and XYZ (D50).
constexpr double kappa = 24389.0 / 27, epsilon = 216.0 / 24389;
// Each component is taken relative to the white, then goes through a cube root or, near black and
// for negative values, a straight line. The white itself gives f = 1 three times, hence Lab (100,
// 0, 0). At v = epsilon both pieces give 24 / 116, so the curve has no jump.
Vec xyzD50ToLab(const Vec &xyz) {
    Vec f{};
    for (std::size_t i = 0; i < 3; ++i) {
        const double v = xyz[i] / d50White[i];
        f[i] = v > epsilon ? std::cbrt(v) : (kappa * v + 16) / 116;
    }
    return {116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])};
}
Vec labToXyzD50(const Vec &lab) {
    // Solves the forward formulas for f: f1 from the lightness, then f0 and f2 as offsets from it.
    // A lab of (100, 0, 0) gives 1 for all three, which is the white again.
    const double f1 = (lab[0] + 16) / 116, f0 = lab[1] / 500 + f1, f2 = f1 - lab[2] / 200;
    const double x = f0 * f0 * f0 > epsilon ? f0 * f0 * f0 : (116 * f0 - 16) / kappa;
    // kappa * epsilon is 8, the lightness at which the forward curve changes piece, so y can be
    // decided from lab[0] directly. On the linear piece L = kappa * y, hence the plain division.
    const double y = lab[0] > kappa * epsilon ? f1 * f1 * f1 : lab[0] / kappa;
    const double z = f2 * f2 * f2 > epsilon ? f2 * f2 * f2 : (116 * f2 - 16) / kappa;
    return {x * d50White[0], y * d50White[1], z * d50White[2]};
}

// Rectangular to polar with the hue in degrees, NaN for a grey (its hue is powerless).
Vec toPolar(const Vec &c, double greyChroma) {
    // The threshold comes from the caller because chroma has a different scale in each space:
    // linearToSpace passes 1e-4 for Lab, whose lightness runs to 100, and 1e-7 for OKLab, where it
    // runs to 1. Rounding leaves greys with a tiny chroma whose angle would be noise.
    const double chroma = std::hypot(c[1], c[2]);
    double hue = std::atan2(c[2], c[1]) * 180 / std::numbers::pi;
    if (hue < 0) hue += 360;
    return {c[0], chroma, chroma <= greyChroma ? NAN : hue};
}
Vec fromPolar(const Vec &c) {
    // A NaN hue, as toPolar returns for greys, must not reach cos and sin, or it would spoil the
    // whole colour. Any angle does there, since the chroma is next to nothing.
    const double h = std::isnan(c[2]) ? 0 : c[2] * std::numbers::pi / 180;
    return {c[0], c[1] * std::cos(h), c[1] * std::sin(h)};
}

// HSL and HWB of gamma-encoded sRGB, hue in degrees (NaN when powerless), the rest 0..1.
Vec srgbToHsl(const Vec &c) {
    const double hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
    const double l = (hi + lo) / 2, d = hi - lo;
    double h = NAN, s = 0;
    if (d > 1e-12) {
        // The divisor min(l, 1 - l) is zero or negative once l leaves the open range 0..1, which
        // out-of-gamut colours can cause; saturation is then set to 0 and the hue comes out as NaN
        // below.
        s = l <= 0 || l >= 1 ? 0 : (hi - l) / std::min(l, 1 - l);
        // The hue counts sixths of the circle from the largest channel, and the 6 added for red
        // keeps it from going negative. For (1, 0, 0.5), d is 1 and h = -0.5 + 6 = 5.5, which
        // becomes 330 degrees.
        if (hi == c[0])
            h = (c[1] - c[2]) / d + (c[1] < c[2] ? 6 : 0);
        else if (hi == c[1])
            h = (c[2] - c[0]) / d + 2;
        else
            h = (c[0] - c[1]) / d + 4;
        h *= 60;
    }
    return {std::abs(s) <= 1e-12 ? NAN : h, s, l};
}
Vec hslToSrgb(const Vec &c) {
    const Rgba rgb = hslToRgb(std::isnan(c[0]) ? 0 : c[0], c[1], c[2], 1);
    return {rgb.r, rgb.g, rgb.b};
}
// The hue is the one HSL finds; whiteness is the smallest channel and blackness the distance of
// the largest from 1. Out-of-gamut input can make either of them negative.
Vec srgbToHwb(const Vec &c) {
    const double hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
    const Vec hsl = srgbToHsl(c);
    return {hi - lo <= 1e-12 ? NAN : hsl[0], lo, 1 - hi};
}
Vec hwbToSrgb(const Vec &c) {
    double w = c[1], b = c[2];
    // Whiteness and blackness that fill the whole range leave no room for the hue, so only their
    // ratio counts: 0.6 and 0.6 give the grey 0.5. This also keeps the factor 1 - w - b below from
    // going negative.
    if (w + b >= 1) {
        const double grey = w / (w + b);
        return {grey, grey, grey};
    }
    // The fully saturated colour of that hue is squeezed into the range from w to 1 - b. With w =
    // 0.2 and b = 0.3, a pure channel of 1 becomes 0.5 + 0.2 = 0.7 and a channel of 0 becomes 0.2.
    const Vec pure = hslToSrgb({c[0], 1, 0.5});
    return {pure[0] * (1 - w - b) + w, pure[1] * (1 - w - b) + w, pure[2] * (1 - w - b) + w};
}

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of UTF-8 text have where char is signed.
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The arguments of a colour function: split on commas, spaces and '/';
// slash tells whether the last one came after a '/'.
bool functionArguments(std::string_view inside, std::vector<std::string_view> &args, bool &slash) {
    slash = false;
    std::size_t i = 0;
    while (i < inside.size()) {
        while (i < inside.size() && (isSpace(inside[i]) || inside[i] == ','))
            ++i;
        if (i >= inside.size()) break;
        if (inside[i] == '/') {
            if (slash) return false;
            slash = true;
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < inside.size() && !isSpace(inside[i]) && inside[i] != ',' && inside[i] != '/')
            ++i;
        args.push_back(inside.substr(start, i - start));
        // Five is the longest valid form: color() with a space name, three components and an
        // alpha. Stopping at the sixth keeps the list short whatever the length of the input. The
        // entries are views into inside, so its text must outlive args.
        if (args.size() > 5) return false;
    }
    return true;
}

// A number, or a percentage of percentFull, divided by full; "none" is 0.
// Magnitudes beyond componentLimit full scales are refused.
std::optional<double> component(std::string_view token, double full, double percentFull) {
    // The comparison is with lower case only; parseCssColor passes tokens from its lowered copy of
    // the text.
    if (token == "none") return 0.0;
    std::optional<double> value;
    if (!token.empty() && token.back() == '%') {
        const std::optional<double> p = parseNumber(token.substr(0, token.size() - 1));
        // With full and percentFull both 255, "50%" gives 0.5, just as "127.5" does. With full 1
        // and percentFull 125, as for Lab's a, "-20%" gives -25 and a plain "-25" stays as it is.
        if (p) value = *p / 100 * percentFull / full;
    } else if (const std::optional<double> n = parseNumber(token)) {
        value = *n / full;
    }
    // Written as a negated <= so that a NaN is refused too. The limit grows with percentFull /
    // full, because a Lab lightness has a full scale of 100 rather than 1.
    if (!value || !(std::abs(*value) <= componentLimit * std::max(1.0, percentFull / full)))
        return std::nullopt;
    return value;
}

std::optional<double> hueDegrees(std::string_view token) {
    if (token == "none") return 0.0;
    double scale = 1;
    // The first matching suffix wins, so "grad" must stay ahead of "rad": "100grad" also ends in
    // "rad" and would otherwise leave "100g", not a number. As ordered it gives 100 * 0.9 = 90
    // degrees. A bare number keeps the scale 1 and counts as degrees.
    for (const auto &[unit, factor] : std::array<std::pair<std::string_view, double>, 4>{
             {{"deg", 1.0}, {"grad", 0.9}, {"rad", 180 / std::numbers::pi}, {"turn", 360.0}}})
        if (token.ends_with(unit)) {
            token.remove_suffix(unit.size());
            scale = factor;
            break;
        }
    const std::optional<double> n = parseNumber(token);
    if (!n || !(std::abs(*n * scale) <= componentLimit * 360)) return std::nullopt;
    // fmod keeps the sign, so "-390deg" gives -30, not 330. parseCssColor moves negative hues up
    // by a turn for the spaces that need it.
    return std::fmod(*n * scale, 360.0);
}

// Builds the colour from unclipped linear light: only the first member is clipped to the
// displayable range, while the linear and encoded triples keep their out-of-gamut values.
CssColor fromLinear(const Vec &linear, double alpha, bool legacy) {
    return CssColor{clippedSrgb(linear, alpha), legacy, linear, map(linear, encode)};
}

// From gamma-encoded sRGB: kept exactly, so that sRGB stops stay the file's numbers.
CssColor fromSrgb(const Vec &srgb, double alpha, bool legacy) {
    const auto clip = [](double c) { return std::clamp(c, 0.0, 1.0); };
    return CssColor{{clip(srgb[0]), clip(srgb[1]), clip(srgb[2]), std::clamp(alpha, 0.0, 1.0)},
                    legacy,
                    map(srgb, decode),
                    srgb};
}

} // namespace

// Ignores case. It also finds spaces that color() doesn't take, such as lab or hsl; parseCssColor
// filters those out itself.
std::optional<CssSpace> cssSpaceNamed(std::string_view name) {
    const std::string n = lower(name);
    if (n == "srgb") return CssSpace::srgb;
    if (n == "srgb-linear") return CssSpace::srgbLinear;
    if (n == "display-p3") return CssSpace::displayP3;
    if (n == "rec2020") return CssSpace::rec2020;
    if (n == "xyz" || n == "xyz-d65") return CssSpace::xyzD65;
    if (n == "xyz-d50") return CssSpace::xyzD50;
    if (n == "lab") return CssSpace::lab;
    if (n == "lch") return CssSpace::lch;
    if (n == "oklab") return CssSpace::oklab;
    if (n == "oklch") return CssSpace::oklch;
    if (n == "hsl") return CssSpace::hsl;
    if (n == "hwb") return CssSpace::hwb;
    return std::nullopt;
}

// The index of the hue within a colour's three components, or -1 for a space without one.
// parseCssColor relies on both facts: >= 0 means a polar space, and 0 means HSL or HWB.
int hueCoordinate(CssSpace space) {
    switch (space) {
    case CssSpace::lch:
    case CssSpace::oklch:
        return 2;
    case CssSpace::hsl:
    case CssSpace::hwb:
        return 0;
    default:
        return -1;
    }
}

std::array<double, 3> linearToSpace(const std::array<double, 3> &linear, CssSpace space) {
    // Static, so the inverses are worked out once, on the first call, and then shared.
    static const Matrix xyzToP3 = inverse(p3ToXyz), xyzToRec2020 = inverse(rec2020ToXyz),
                        d65ToD50 = inverse(d50ToD65);
    switch (space) {
    case CssSpace::srgb:
        return map(linear, encode);
    case CssSpace::srgbLinear:
        return linear;
    case CssSpace::displayP3:
        // Display P3 uses the same transfer curve as sRGB, so encode serves both; Rec. 2020 has
        // its own.
        return map(apply(xyzToP3, apply(srgbToXyz, linear)), encode);
    case CssSpace::rec2020:
        return map(apply(xyzToRec2020, apply(srgbToXyz, linear)), rec2020Encode);
    case CssSpace::xyzD65:
        return apply(srgbToXyz, linear);
    case CssSpace::xyzD50:
        return apply(d65ToD50, apply(srgbToXyz, linear));
    case CssSpace::lab:
        return xyzD50ToLab(apply(d65ToD50, apply(srgbToXyz, linear)));
    case CssSpace::lch:
        // The hue can come back as NaN here and in the other polar spaces, so callers must test
        // for it before doing arithmetic.
        return toPolar(xyzD50ToLab(apply(d65ToD50, apply(srgbToXyz, linear))), 1e-4);
    case CssSpace::oklab:
        return linearToOklabVec(linear);
    case CssSpace::oklch:
        return toPolar(linearToOklabVec(linear), 1e-7);
    case CssSpace::hsl:
        return srgbToHsl(map(linear, encode));
    case CssSpace::hwb:
        return srgbToHwb(map(linear, encode));
    }
    return linear;
}

// The reverse of linearToSpace, with the steps of each case undone in the opposite order. A NaN
// hue is accepted and read as 0.
std::array<double, 3> spaceToLinear(const std::array<double, 3> &c, CssSpace space) {
    switch (space) {
    case CssSpace::srgb:
        return map(c, decode);
    case CssSpace::srgbLinear:
        return c;
    case CssSpace::displayP3:
        return apply(xyzToSrgb, apply(p3ToXyz, map(c, decode)));
    case CssSpace::rec2020:
        return apply(xyzToSrgb, apply(rec2020ToXyz, map(c, rec2020Decode)));
    case CssSpace::xyzD65:
        return apply(xyzToSrgb, c);
    case CssSpace::xyzD50:
        return apply(xyzToSrgb, apply(d50ToD65, c));
    case CssSpace::lab:
        return apply(xyzToSrgb, apply(d50ToD65, labToXyzD50(c)));
    case CssSpace::lch:
        return apply(xyzToSrgb, apply(d50ToD65, labToXyzD50(fromPolar(c))));
    case CssSpace::oklab:
        return oklabToLinearVec(c);
    case CssSpace::oklch:
        return oklabToLinearVec(fromPolar(c));
    case CssSpace::hsl:
        return map(hslToSrgb(c), decode);
    case CssSpace::hwb:
        return map(hwbToSrgb(c), decode);
    }
    return c;
}

Rgba clippedSrgb(const std::array<double, 3> &linear, double alpha) {
    // Clamping comes before encoding. The curve rises steadily and keeps 0 and 1 in place, so the
    // result is always displayable. Each channel is cut on its own, which can shift the hue of a
    // colour far outside the gamut.
    const auto channel = [](double c) { return linearToSrgb(std::clamp(c, 0.0, 1.0)); };
    return {channel(linear[0]), channel(linear[1]), channel(linear[2]),
            std::clamp(alpha, 0.0, 1.0)};
}

// Handles three forms in turn: hex digits after '#', a bare name, and a function with arguments.
// On failure it returns nullopt and puts the reason in error; on success error is left untouched.
std::optional<CssColor> parseCssColor(std::string_view text, std::string &error) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    if (text.empty()) {
        error = "a colour is missing";
        return std::nullopt;
    }
    if (text[0] == '#') {
        const std::string_view hex = text.substr(1);
        std::vector<int> d;
        for (char c : hex)
            if (hexDigit(c) < 0) {
                error = quotedInput(text) + " is not a hex colour";
                return std::nullopt;
            } else {
                d.push_back(hexDigit(c));
            }
        // The alpha starts at 255, so the forms without one come out opaque.
        double v[4] = {0, 0, 0, 255};
        // In the short form a digit stands for itself doubled, and multiplying by 17 does that: 8
        // becomes 136, which is 0x88, and f becomes 255.
        if (d.size() == 3 || d.size() == 4) {
            for (std::size_t k = 0; k < d.size(); ++k)
                v[k] = d[k] * 17;
        } else if (d.size() == 6 || d.size() == 8) {
            for (std::size_t k = 0; k < d.size() / 2; ++k)
                v[k] = d[2 * k] * 16 + d[2 * k + 1];
        } else {
            error = quotedInput(text) + " is not a hex colour";
            return std::nullopt;
        }
        return fromSrgb({v[0] / 255, v[1] / 255, v[2] / 255}, v[3] / 255, true);
    }
    const std::string name = lower(text);
    const std::size_t open = name.find('(');
    if (open == std::string::npos) {
        if (name == "transparent") return fromSrgb({0, 0, 0}, 0, true);
        if (const std::optional<uint32_t> rgb = cssNamedColor(name))
            return fromSrgb(
                {((*rgb >> 16) & 255) / 255.0, ((*rgb >> 8) & 255) / 255.0, (*rgb & 255) / 255.0},
                1, true);
        error = quotedInput(text) + " is not a colour";
        return std::nullopt;
    }
    if (name.back() != ')') {
        error = "a colour function is not closed";
        return std::nullopt;
    }
    std::string function = name.substr(0, open);
    std::vector<std::string_view> args;
    bool slash = false;
    // The last character is ')' and there is a '(' before it, so the length can't drop below zero;
    // "rgb()" gives an empty view. The view points into name, which must stay unchanged while args
    // is in use.
    const std::string_view inside = std::string_view(name).substr(open + 1, name.size() - open - 2);
    if (!functionArguments(inside, args, slash)) {
        error = quotedInput(text) + " has too many arguments";
        return std::nullopt;
    }
    // color(SPACE c1 c2 c3 [/ alpha]): the space is the first argument.
    std::optional<CssSpace> predefined;
    if (function == "color") {
        if (args.empty()) {
            error = "color() names no colour space";
            return std::nullopt;
        }
        predefined = cssSpaceNamed(args[0]);
        if (!predefined || hueCoordinate(*predefined) >= 0 || *predefined == CssSpace::lab ||
            *predefined == CssSpace::oklab) {
            error = "color(" + quotedInput(args[0]) + " …) is not a colour space color() takes";
            return std::nullopt;
        }
        // With the space name gone, args has the same layout as for the other functions: three
        // components and perhaps an alpha.
        args.erase(args.begin());
    }
    if (args.size() < 3 || args.size() > 4) {
        error = quotedInput(text) + " does not have 3 or 4 arguments";
        return std::nullopt;
    }
    std::optional<double> alpha = 1.0;
    if (args.size() == 4) alpha = component(args[3], 1, 1);
    if (!alpha) {
        error = "the alpha of " + quotedInput(text) + " is not a number";
        return std::nullopt;
    }
    const double a = std::clamp(*alpha, 0.0, 1.0);
    // Chooses between two messages. Trailing letters and a percent sign are stripped, so that
    // "2e9deg" is read as a number and reported as out of range rather than as malformed.
    const auto fail = [&](const std::string &what) {
        error = quotedInput(text) + " is not " + what + " colour";
        for (std::string_view arg : args) {
            while (!arg.empty() && std::isalpha(static_cast<unsigned char>(arg.back())))
                arg.remove_suffix(1);
            if (arg.ends_with('%')) arg.remove_suffix(1);
            if (const std::optional<double> n = parseNumber(arg); n && std::abs(*n) > 1e6)
                error = "a component of " + quotedInput(text) + " is out of range";
        }
        return std::nullopt;
    };
    std::optional<double> v[3];
    CssSpace space = CssSpace::srgb;
    bool legacy = false;
    if (predefined) {
        space = *predefined;
        // Not clamped: components outside 0..1 are valid here and name colours beyond the space's
        // gamut.
        for (std::size_t k = 0; k < 3; ++k)
            v[k] = component(args[k], 1, 1);
    } else if (function == "rgb" || function == "rgba") {
        // The assignment inside the condition clamps only what could be read; a failed component
        // stays empty and is caught by the common check after the branches.
        for (std::size_t k = 0; k < 3; ++k)
            if ((v[k] = component(args[k], 255, 255))) v[k] = std::clamp(*v[k], 0.0, 1.0);
        legacy = true;
    } else if (function == "hsl" || function == "hsla" || function == "hwb") {
        space = function == "hwb" ? CssSpace::hwb : CssSpace::hsl;
        // Only the first argument is an angle. The other two read the same with or without a
        // percent sign: "40%" and "40" both give 0.4.
        v[0] = hueDegrees(args[0]);
        for (std::size_t k = 1; k < 3; ++k)
            if ((v[k] = component(args[k], 100, 100))) v[k] = std::clamp(*v[k], 0.0, 1.0);
        legacy = true;
    } else if (function == "lab" || function == "oklab") {
        const bool ok = function == "oklab";
        space = ok ? CssSpace::oklab : CssSpace::lab;
        v[0] = component(args[0], 1, ok ? 1 : 100);
        // A percentage of a or b refers to 125 in Lab and 0.4 in OKLab, so "50%" gives 62.5 or
        // 0.2. These two aren't clamped, as they have no fixed bounds.
        v[1] = component(args[1], 1, ok ? 0.4 : 125);
        v[2] = component(args[2], 1, ok ? 0.4 : 125);
        // CSS clamps the lightness to its range when the colour is parsed.
        if (v[0]) v[0] = std::clamp(*v[0], 0.0, ok ? 1.0 : 100.0);
    } else if (function == "lch" || function == "oklch") {
        const bool ok = function == "oklch";
        space = ok ? CssSpace::oklch : CssSpace::lch;
        v[0] = component(args[0], 1, ok ? 1 : 100);
        v[1] = component(args[1], 1, ok ? 0.4 : 150);
        v[2] = hueDegrees(args[2]);
        if (v[0]) v[0] = std::clamp(*v[0], 0.0, ok ? 1.0 : 100.0);
        // A negative chroma would turn the colour to the opposite hue in fromPolar, so it's raised
        // to 0, a grey.
        if (v[1]) v[1] = std::max(*v[1], 0.0);
    } else {
        error = quotedInput(function + "()") + " is not a colour function this reader knows";
        return std::nullopt;
    }
    if (!v[0] || !v[1] || !v[2])
        return fail(std::string("an ") + (predefined ? "color()" : function + "()"));
    // Brings -30 to 330 before the HSL and HWB conversions. LCH and OKLCH need no such step,
    // because cos and sin repeat with each turn.
    if (hueCoordinate(space) == 0 && *v[0] < 0) v[0] = *v[0] + 360;
    // The three sRGB-based forms return here, skipping linear light, so their encoded values
    // aren't altered by a decode and encode round trip.
    if (space == CssSpace::srgb) return fromSrgb({*v[0], *v[1], *v[2]}, a, legacy);
    if (space == CssSpace::hsl) return fromSrgb(hslToSrgb({*v[0], *v[1], *v[2]}), a, legacy);
    if (space == CssSpace::hwb) return fromSrgb(hwbToSrgb({*v[0], *v[1], *v[2]}), a, legacy);
    const Vec linear = spaceToLinear({*v[0], *v[1], *v[2]}, space);
    // Keeps infinities and NaN out of the returned colour, where later conversions would spread
    // them to every component.
    if (!std::isfinite(linear[0]) || !std::isfinite(linear[1]) || !std::isfinite(linear[2])) {
        error = "the components of " + quotedInput(text) + " are too large to convert";
        return std::nullopt;
    }
    return fromLinear(linear, a, legacy);
}

} // namespace tintaro::host::gradient
