#include "render/composite.h"

#include <cstdint>
#include <limits>

#include "core/settings_model.h"
#include "render/sample_math.h"

namespace tintaro {

namespace {

// Real operands of the HSV modes are brought into this many 1/255 steps
// either side of zero before they become integers: every value of 0..1 (and
// far beyond, up to about +-128.5) converts as it stands, and no product in
// either conversion can then leave the int32 range.
inline constexpr double hsvOperandLimit = 32767.0;

// Truncates toward zero, saturating at the int32 range; NaN gives 0.
int32_t truncateToInt(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

int32_t operandToInt(double component) {
    double scaled = component * 255.0;
    if (!(scaled == scaled)) return 0;
    if (scaled > hsvOperandLimit) scaled = hsvOperandLimit;
    if (scaled < -hsvOperandLimit) scaled = -hsvOperandLimit;
    return static_cast<int32_t>(scaled);
}

double componentMode(int mode, double b, double t) {
    switch (mode) {
    case modeMultiply:
        return b * t;
    case modeScreen:
        return 1 - (1 - b) * (1 - t);
    case modeOverlay:
        return b * (1 - (1 - b) * (1 - t)) + (1 - b) * (b * t);
    case modeDifference:
        return b - t >= 0 ? b - t : t - b;
    case modeAddition:
        return b + t > 1.0 ? 1.0 : b + t;
    case modeSubtract:
        return b - t < 0 ? 0 : b - t;
    case modeDarken:
        return b < t ? b : t;
    case modeLighten:
        return b < t ? t : b;
    default:
        return t;
    }
}

// h / 255.0 for a converted component.
double toUnit(int32_t h) { return h >= 0 && h <= 255 ? byteUnit[h] : h / 255.0; }

void hsvMode(int mode, const double base[3], double top[3]) {
    int32_t h = operandToInt(base[0]), s = operandToInt(base[1]), v = operandToInt(base[2]);
    int32_t th = operandToInt(top[0]), ts = operandToInt(top[1]), tv = operandToInt(top[2]);
    rgbToHsv(h, s, v);
    rgbToHsv(th, ts, tv);
    if (mode == modeHue || mode == modeColor) h = th;
    if (mode == modeSaturation || mode == modeColor) s = ts;
    if (mode == modeLuminosity) v = tv;
    hsvToRgb(h, s, v);
    top[0] = toUnit(h);
    top[1] = toUnit(s);
    top[2] = toUnit(v);
}

// (red, green, blue) of each hue sector, as indices into {V, P, Q, T}.
const uint8_t sectorPicks[6][3] = {
    {0, 3, 1}, {2, 0, 1}, {1, 0, 3}, {1, 2, 0}, {3, 1, 0}, {0, 1, 2},
};

} // namespace

void compositeColors(int mode, const double base[3], double top[3]) {
    if (mode <= modeNormal) return;
    if (mode > modeLighten) {
        hsvMode(mode, base, top);
        return;
    }
    for (int k = 0; k < 3; ++k)
        top[k] = componentMode(mode, base[k], top[k]);
}

double compositeGrey(int mode, double base, double top) {
    if (mode <= modeNormal) return top;
    if (mode <= modeLighten) return componentMode(mode, base, top);
    return toUnit(operandToInt(mode == modeLuminosity ? top : base));
}

void rgbToHsv(int32_t &r, int32_t &g, int32_t &b) {
    const int64_t red = r, green = g, blue = b;
    int64_t max, min;
    if (red > green) {
        max = red > blue ? red : blue;
        min = green < blue ? green : blue;
    } else {
        max = green > blue ? green : blue;
        min = red < blue ? red : blue;
    }
    const int64_t range = max - min;
    float saturation = 0;
    if (max != 0) saturation = static_cast<float>(range * 255) / static_cast<float>(max);
    float hue = 0;
    if (saturation != 0) {
        const float d = static_cast<float>(range);
        float h;
        if (red == max)
            h = static_cast<float>(green - blue) / d;
        else if (green == max)
            h = static_cast<float>(blue - red) / d + 2;
        else
            h = static_cast<float>(red - green) / d + 4;
        hue = h * 42.5f;
        if (hue < 0) hue += 255;
        if (hue > 255) hue -= 255;
    }
    r = truncateToInt(hue);
    g = truncateToInt(saturation);
    b = static_cast<int32_t>(max);
}

void hsvToRgb(int32_t &h, int32_t &s, int32_t &v) {
    int32_t hue = h % 255; // 255 is 0, and every other hue a whole number of turns away
    if (hue < 0) hue += 255;
    const int32_t saturation = s, value = v;
    if (saturation == 0) {
        h = s = v = value;
        return;
    }
    const float hf = static_cast<float>(hue * 6) / 255;
    const float sf = static_cast<float>(saturation) / 255;
    const float vf = static_cast<float>(value) / 255;
    const int sector = static_cast<int>(hf);
    const float f = hf - static_cast<float>(sector);
    const float picks[4] = {vf, vf * (1 - sf), vf * (1 - sf * f), vf * (1 - sf * (1 - f))};
    const uint8_t *pick = sectorPicks[sector];
    h = truncateToInt(picks[pick[0]] * 255.0f);
    s = truncateToInt(picks[pick[1]] * 255.0f);
    v = truncateToInt(picks[pick[2]] * 255.0f);
}

} // namespace tintaro
