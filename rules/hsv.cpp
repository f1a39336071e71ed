// The conversions in their general form: any int32 input, branches and all.
// render/composite.h has the per-sample forms that give the same results.
#include "rules/hsv.h"

#include <limits>

namespace tintaro {

namespace {

// Truncates toward zero, saturating at the int32 range; NaN gives 0.
int32_t truncateToInt(double x) {
    if (!(x == x)) return 0;
    // Casting a double outside the int32 range is undefined, so both limits, which a double holds
    // exactly, are tested before the cast.
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

} // namespace

void rgbToHsv(int32_t &r, int32_t &g, int32_t &b) {
    // Widened because a difference of two int32 values, and range * 255, can overflow 32 bits.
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
    // Black skips the division by zero and keeps hue and saturation 0.
    if (max != 0) saturation = static_cast<float>(range * 255) / static_cast<float>(max);
    float hue = 0;
    // Nonzero saturation implies a nonzero range, so the divisions by d below are defined.
    if (saturation != 0) {
        const float d = static_cast<float>(range);
        float h;
        if (red == max)
            h = static_cast<float>(green - blue) / d;
        else if (green == max)
            h = static_cast<float>(blue - red) / d + 2;
        else
            h = static_cast<float>(red - green) / d + 4;
        // A sector is 255 / 6 = 42.5 wide. Magenta (255, 0, 255) takes the red case: h = -1 gives
        // -42.5, wrapped to 212.5 and truncated to 212.
        hue = h * 42.5f;
        if (hue < 0) hue += 255;
        if (hue > 255) hue -= 255;
    }
    r = truncateToInt(hue);
    g = truncateToInt(saturation);
    b = static_cast<int32_t>(max);
}

// Needs hue below 255: 254 * 6 / 255 truncates to sector 5, while 255 would give 6, past the end
// of sectorPicks.
HueSector hueSector(int32_t hue, int32_t saturation) {
    const float hf = static_cast<float>(hue * 6) / 255;
    const float sf = static_cast<float>(saturation) / 255;
    const int sector = static_cast<int>(hf);
    const float f = hf - static_cast<float>(sector);
    return {sector, 1 - sf, 1 - sf * f, 1 - sf * (1 - f)};
}

void hsvToRgb(int32_t &h, int32_t &s, int32_t &v) {
    int32_t hue = h % 255; // 255 is 0, and every other hue a whole number of turns away
    if (hue < 0) hue += 255;
    const int32_t saturation = s, value = v;
    // Grey has no hue, so the value is copied unscaled and unclamped.
    if (saturation == 0) {
        h = s = v = value;
        return;
    }
    const HueSector sector = hueSector(hue, saturation);
    const float vf = static_cast<float>(value) / 255;
    // Ordered V, P, Q, T to match the indices in sectorPicks. Hue 170 at full saturation and value
    // is sector 4 with f = 0, giving {1, 0, 1, 0} and so blue (0, 0, 255).
    const float picks[4] = {vf, vf * sector.keepP, vf * sector.keepQ, vf * sector.keepT};
    const uint8_t *pick = sectorPicks[sector.sector];
    h = truncateToInt(picks[pick[0]] * 255.0f);
    s = truncateToInt(picks[pick[1]] * 255.0f);
    v = truncateToInt(picks[pick[2]] * 255.0f);
}

} // namespace tintaro
