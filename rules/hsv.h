// RGB <-> HSV on a 0..255 integer scale (a hue's full turn is 255), in
// single precision and truncated: the one conversion that the shader's HSV
// composite modes, the settings panel's HSV controls and the host's colour
// controls all compute with.
#pragma once

#include <cstdint>

namespace tintaro {

// (red, green, blue) of each hue sector, as indices into {V, P, Q, T}.
inline constexpr uint8_t sectorPicks[6][3] = {
    {0, 3, 1}, {2, 0, 1}, {1, 0, 3}, {1, 2, 0}, {3, 1, 0}, {0, 1, 2},
};

// In: red, green, blue. Out: hue 0..254 (a full turn is 255), saturation and
// value 0..255 for components in 0..255. Any int32 input gives a defined
// result.
void rgbToHsv(int32_t &r, int32_t &g, int32_t &b);

// hsvToRgb's sector of a hue 0..254 and its factors for the value: P, Q
// and T are the value times keepP, keepQ and keepT.
struct HueSector {
    int sector; // 0..5
    float keepP, keepQ, keepT;
};
HueSector hueSector(int32_t hue, int32_t saturation);

// In: hue, saturation, value. Out: red, green, blue. Hue 255 means 0; any
// other hue is taken modulo 255 (a full turn), so every input gives a
// defined result.
void hsvToRgb(int32_t &h, int32_t &s, int32_t &v);

} // namespace tintaro
