// The conversions of colour.h; OKLab after Ottosson's published matrices.
#include "host/gradient/colour.h"

#include <algorithm>
#include <cmath>

namespace tintaro::host::gradient {

// The straight piece near black also takes negative input, so pow never sees a negative base. For
// example, 0.5 gives (0.555 / 1.055)^2.4, about 0.214.
double srgbToLinear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The inverse of srgbToLinear: its limit 0.0031308 is 0.04045 / 12.92, the same point on the
// linear side.
double linearToSrgb(double c) {
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

namespace {

// Mixes linear RGB into three cone responses, takes their cube roots and mixes those into
// lightness and two colour axes. Each row of the first matrix sums to 1, so a grey has three equal
// roots and a and b come out near 0; white gives l near 1.
Lab linearToOklab(double r, double g, double b) {
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// Built on the first call and kept, so byteOklab needs no pow per channel. The initialisation of a
// local static is thread-safe.
const std::array<double, 256> &byteLinear() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[static_cast<std::size_t>(i)] = srgbToLinear(i / 255.0);
        return t;
    }();
    return table;
}

} // namespace

Lab toOklab(const Rgba &c) {
    return linearToOklab(srgbToLinear(c.r), srgbToLinear(c.g), srgbToLinear(c.b));
}

// Undoes linearToOklab step by step, cubing where that took cube roots. The exponent is a whole
// number, so negative responses keep their sign.
Rgba fromOklab(const Lab &lab, double alpha) {
    const double l = std::pow(lab.l + 0.3963377774 * lab.a + 0.2158037573 * lab.b, 3);
    const double m = std::pow(lab.l - 0.1055613458 * lab.a - 0.0638541728 * lab.b, 3);
    const double s = std::pow(lab.l - 0.0894841775 * lab.a - 1.2914855480 * lab.b, 3);
    const double r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s;
    const double g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s;
    const double b = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s;
    // Out-of-gamut results are clipped: the spectrum holds sRGB bytes only.
    return {linearToSrgb(std::clamp(r, 0.0, 1.0)), linearToSrgb(std::clamp(g, 0.0, 1.0)),
            linearToSrgb(std::clamp(b, 0.0, 1.0)), alpha};
}

double distance(const Lab &x, const Lab &y) {
    const double dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
    return std::sqrt(dl * dl + da * da + db * db);
}

Lab byteOklab(uint8_t r, uint8_t g, uint8_t b) {
    const std::array<double, 256> &lin = byteLinear();
    return linearToOklab(lin[r], lin[g], lin[b]);
}

Rgba hsvToRgb(double h, double s, double v, double alpha) {
    // Wraps any hue into one turn: 1.25 becomes 0.25 and -0.25 becomes 0.75. Infinity and NaN
    // become 0.
    h = std::isfinite(h) ? h - std::floor(h) : 0;
    const double x = h * 6;
    // A tiny negative hue can round to exactly 1 in the wrap, giving x = 6; kept in sector 5 with
    // f = 1 it still yields the red of hue 0.
    const int sector = std::min(static_cast<int>(x), 5);
    const double f = x - sector;
    // p is the lowest channel, q falls and t rises across the sector. Hue 0.25 with s = v = 1 has
    // x = 1.5, so sector 1 and q = 0.5: (0.5, 1, 0).
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
    case 0:
        return {v, t, p, alpha};
    case 1:
        return {q, v, p, alpha};
    case 2:
        return {p, v, t, alpha};
    case 3:
        return {p, q, v, alpha};
    case 4:
        return {t, p, v, alpha};
    default:
        return {v, p, q, alpha};
    }
}

void rgbToHsv(const Rgba &c, double &h, double &s, double &v) {
    const double hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    v = hi;
    const double d = hi - lo;
    s = hi > 0 ? d / hi : 0;
    // A grey has no hue; 0 is given, and the divisions by d below are avoided.
    if (d <= 0) {
        h = 0;
        return;
    }
    // hi is a copy of one channel, so exact comparison works. On a tie the formulas agree: yellow
    // gives 1 by either red's or green's.
    if (hi == c.r)
        h = (c.g - c.b) / d;
    else if (hi == c.g)
        h = 2 + (c.b - c.r) / d;
    else
        h = 4 + (c.r - c.g) / d;
    h /= 6;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5 / 6, which becomes about
    // 0.917.
    if (h < 0) h += 1;
}

Rgba hslToRgb(double hueDegrees, double s, double l, double alpha) {
    double h = std::fmod(hueDegrees, 360.0);
    // fmod keeps the sign, so -90 degrees becomes 270 here.
    if (h < 0) h += 360;
    // One curve serves the three channels, shifted by n twelfths of a turn. For hue 0, s = 1, l =
    // 0.5, f(0) has k = 0 and gives 1, while f(8) and f(4) give 0.
    const auto f = [&](double n) {
        const double k = std::fmod(n + h / 30, 12.0);
        const double a = s * std::min(l, 1 - l);
        return l - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
    };
    return {f(0), f(8), f(4), alpha};
}

uint8_t toByte(double unit) {
    // Written as a negation so that NaN becomes 0 as well; the cast below then gets only values in
    // range.
    if (!(unit > 0)) return 0;
    if (unit >= 1) return 255;
    return static_cast<uint8_t>(std::lround(unit * 255));
}

} // namespace tintaro::host::gradient
