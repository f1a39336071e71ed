// Colours as the gradient formats give them: gamma-encoded sRGB with a
// straight alpha, all 0..1, and the conversions the evaluation and the fit
// need (linear sRGB, OKLab and OKLCh, HSV, HSL).
#pragma once

#include <array>
#include <cstdint>

namespace tintaro::host::gradient {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(const Rgba &, const Rgba &) = default;
};

struct Lab {
    double l = 0, a = 0, b = 0;
};

double srgbToLinear(double c);
double linearToSrgb(double c);

// OKLab of a gamma-encoded sRGB colour (alpha ignored), and back.
Lab toOklab(const Rgba &c);
Rgba fromOklab(const Lab &lab, double alpha);

// The Euclidean distance in OKLab.
double distance(const Lab &x, const Lab &y);

// OKLab of the 8-bit colour (r, g, b), from a table of the 256 linear values.
Lab byteOklab(uint8_t r, uint8_t g, uint8_t b);

// HSV with hue in 0..1 (a turn), and HSL with hue in degrees, as CSS gives it.
Rgba hsvToRgb(double h, double s, double v, double alpha);
void rgbToHsv(const Rgba &c, double &h, double &s, double &v);
Rgba hslToRgb(double hueDegrees, double s, double l, double alpha);

// The byte nearest to a 0..1 value, clamped.
uint8_t toByte(double unit);

} // namespace tintaro::host::gradient
