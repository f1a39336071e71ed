// The thirteen composite modes, and RGB <-> HSV on a 0..255 integer scale
// (also used by the settings panel's HSV controls).
#pragma once

#include <cstdint>

namespace tintaro {

// Combines base (the sample's value) with top (the table colour) by mode and
// writes the result over top; base is not changed. Modes 0..8 work per
// component on reals; every mode above 8 goes through HSV on the 0..255
// scale and takes H (9), S (10), H and S (11), V (12) or nothing (> 12) from
// the top. A negative mode leaves top as it is. No allocation, no state.
void compositeColors(int mode, const double base[3], double top[3]);

// compositeColors on the greys (base, base, base) and (top, top, top),
// component 0 of the result, without the colour conversions: a grey has hue
// 0 and saturation 0, so the HSV modes keep the base's level (the top's for
// Luminosity) on the 0..255 scale.
double compositeGrey(int mode, double base, double top);

// In: red, green, blue. Out: hue 0..254 (a full turn is 255), saturation and
// value 0..255 for components in 0..255. Any int32 input gives a defined
// result.
void rgbToHsv(int32_t &r, int32_t &g, int32_t &b);

// In: hue, saturation, value. Out: red, green, blue. Hue 255 means 0; any
// other hue is taken modulo 255 (a full turn), so every input gives a
// defined result.
void hsvToRgb(int32_t &h, int32_t &s, int32_t &v);

} // namespace tintaro
