// The thirteen composite modes, and the per-sample forms of the RGB <-> HSV
// conversions of rules/hsv.h.
#pragma once

#include <array>
#include <cstdint>

#include "core/settings_model.h"
#include "render/sample_math.h"
#include "rules/hsv.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tintaro {

// Real operands of the HSV modes are brought into this many 1/255 steps
// either side of zero before they become integers: every value of 0..1 (and
// far beyond, up to about +-128.5) converts as it stands, and no product in
// either conversion can then leave the int32 range.
inline constexpr double hsvOperandLimit = 32767.0;

// An operand of the HSV modes on the 0..255 scale: times 255, truncated,
// within +-hsvOperandLimit, NaN 0. Without branches: the positive and the
// negative part are clamped apart (a NaN fails both comparisons and leaves
// 0 in each), and one of them is always 0.
inline int32_t operandToInt(double component) {
#if defined(__SSE2__)
    // max_sd(a, b) is a > b ? a : b and min_sd(a, b) a < b ? a : b: the
    // same selects, and no branch the compiler could make of them.
    const __m128d scaled = _mm_mul_sd(_mm_set_sd(component), _mm_set_sd(255.0));
    const __m128d zero = _mm_setzero_pd();
    const __m128d above = _mm_min_sd(_mm_max_sd(scaled, zero), _mm_set_sd(hsvOperandLimit));
    const __m128d below = _mm_max_sd(_mm_min_sd(scaled, zero), _mm_set_sd(-hsvOperandLimit));
    return _mm_cvttsd_si32(_mm_add_sd(above, below));
#else
    const double scaled = component * 255.0;
    double above = scaled > 0.0 ? scaled : 0.0;
    double below = scaled < 0.0 ? scaled : 0.0;
    above = above < hsvOperandLimit ? above : hsvOperandLimit;
    below = below > -hsvOperandLimit ? below : -hsvOperandLimit;
    return static_cast<int32_t>(above + below);
#endif
}

// The largest operandToInt of three components: operandToInt is monotonic,
// so it is the conversion of the largest clamped component, and the three
// are clamped in two lanes.
inline int32_t largestOperand(const double (&component)[3]) {
#if defined(__SSE2__)
    const __m128d scale = _mm_set1_pd(255.0), zero = _mm_setzero_pd();
    const __m128d limit = _mm_set1_pd(hsvOperandLimit), least = _mm_set1_pd(-hsvOperandLimit);
    const auto clamp = [&](__m128d scaled) { // operandToInt's sum, before it truncates
        const __m128d above = _mm_min_pd(_mm_max_pd(scaled, zero), limit);
        return _mm_add_pd(above, _mm_max_pd(_mm_min_pd(scaled, zero), least));
    };
    const __m128d redGreen = clamp(_mm_mul_pd(_mm_loadu_pd(component), scale));
    const __m128d blue = clamp(_mm_mul_pd(_mm_load1_pd(component + 2), scale));
    const __m128d most = _mm_max_pd(redGreen, blue); // no NaN is left
    return _mm_cvttsd_si32(_mm_max_sd(most, _mm_unpackhi_pd(most, most)));
#else
    const int32_t r = operandToInt(component[0]), g = operandToInt(component[1]),
                  b = operandToInt(component[2]);
    return b > r ? (b > g ? b : g) : (r > g ? r : g);
#endif
}

// h / 255.0 for a converted component.
inline double unitOfInt(int32_t h) {
    return static_cast<uint32_t>(h) <= 255 ? byteUnit[static_cast<uint32_t>(h)] : h / 255.0;
}

// Modes 1..8 on one component; any other mode gives t.
inline double componentMode(int mode, double b, double t) {
    switch (mode) {
    case modeMultiply:
        return b * t;
    case modeScreen:
        return 1 - (1 - b) * (1 - t);
    case modeOverlay:
        return b * (1 - (1 - b) * (1 - t)) + (1 - b) * (b * t);
    case modeDifference: {
#if defined(__SSE2__)
        // Both differences and a mask: the sign of b - t is the sample's,
        // and a branch on it would be mispredicted.
        const __m128d base = _mm_set_sd(b), top = _mm_set_sd(t);
        const __m128d down = _mm_sub_sd(base, top), up = _mm_sub_sd(top, base);
        const __m128d keep = _mm_cmpge_sd(down, _mm_setzero_pd());
        return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(keep, down), _mm_andnot_pd(keep, up)));
#else
        return b - t >= 0 ? b - t : t - b;
#endif
    }
#if defined(__SSE2__)
    // minsd(x, y) is x < y ? x : y and maxsd(x, y) x > y ? x : y: the
    // selects below, operand for operand (NaN included), and no branch.
    case modeAddition: // b + t > 1 ? 1 : b + t
        return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(1.0), _mm_set_sd(b + t)));
    case modeSubtract: // b - t < 0 ? 0 : b - t
        return _mm_cvtsd_f64(_mm_max_sd(_mm_setzero_pd(), _mm_set_sd(b - t)));
    case modeDarken: // b < t ? b : t
        return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(b), _mm_set_sd(t)));
    case modeLighten: // b < t ? t : b
        return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(t), _mm_set_sd(b)));
#else
    case modeAddition:
        return b + t > 1.0 ? 1.0 : b + t;
    case modeSubtract:
        return b - t < 0 ? 0 : b - t;
    case modeDarken:
        return b < t ? b : t;
    case modeLighten:
        return b < t ? t : b;
#endif
    default:
        return t;
    }
}

// greyLevel[b] is what the HSV modes make of the grey b / 255: the level
// taken to the 0..255 scale and back.
inline constexpr std::array<double, 256> greyLevel = [] {
    std::array<double, 256> level{};
    for (int b = 0; b < 256; ++b) {
        const int32_t scaled = static_cast<int32_t>(byteUnit[b] * 255.0);
        level[b] = byteUnit[scaled];
    }
    return level;
}();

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

// ---- The conversions of a sample's operands, per sample --------------------

// rgbToHsv for components within +-hsvOperandLimit, as operandToInt gives
// them, without branches: the same float operations on the same operands,
// each choice made by a select, so the same results bit for bit.
[[gnu::always_inline]] inline void operandToHsv(int32_t &r, int32_t &g, int32_t &b) {
    const int32_t red = r, green = g, blue = b;
    const int32_t least = red < green ? red : green;
    const int32_t most = red > green ? red : green;
    const int32_t max = most > blue ? most : blue;
    const int32_t min = least < blue ? least : blue;
    const int32_t range = max - min; // at most 65534: range * 255 is exact in int32 and float
    const int32_t redMost = -static_cast<int32_t>(red == max);
    const int32_t greenMost = -static_cast<int32_t>(green == max) & ~redMost;
    const int32_t blueMost = ~(redMost | greenMost);
    const int32_t part =
        (redMost & (green - blue)) | (greenMost & (blue - red)) | (blueMost & (red - green));
    const float turn = static_cast<float>((greenMost & 2) | (blueMost & 4)); // q + 0 is q
    const float quotient =
        static_cast<float>(range * 255) / static_cast<float>(max + (max == 0 ? 1 : 0));
    const float sixths =
        static_cast<float>(part) / static_cast<float>(range + (range == 0 ? 1 : 0)) + turn;
#if defined(__SSE2__)
    // The float choices as masks: the compiler turns a select on a float
    // into a branch, which the colours would mispredict.
    const __m128 zero = _mm_setzero_ps(), turnOf255 = _mm_set_ss(255.0f);
    const __m128 maxGiven = _mm_castsi128_ps(_mm_cvtsi32_si128(-static_cast<int32_t>(max != 0)));
    const __m128 saturationOf = _mm_and_ps(_mm_set_ss(quotient), maxGiven);
    __m128 hueOf = _mm_mul_ss(_mm_set_ss(sixths), _mm_set_ss(42.5f));
    hueOf = _mm_add_ss(hueOf, _mm_and_ps(_mm_cmplt_ss(hueOf, zero), turnOf255));
    hueOf = _mm_sub_ss(hueOf, _mm_and_ps(_mm_cmpgt_ss(hueOf, turnOf255), turnOf255));
    hueOf = _mm_and_ps(hueOf, _mm_cmpneq_ss(saturationOf, zero));
    const float saturation = _mm_cvtss_f32(saturationOf), hue = _mm_cvtss_f32(hueOf);
#else
    const float saturation = max != 0 ? quotient : 0.0f;
    float hue = sixths * 42.5f;
    hue = hue < 0 ? hue + 255 : hue;
    hue = hue > 255 ? hue - 255 : hue;
    hue = saturation != 0 ? hue : 0.0f;
#endif
    r = static_cast<int32_t>(hue);
    g = static_cast<int32_t>(saturation);
    b = max;
}

// float(hue * 6) / 255 for hue 0..254, and its whole sector.
struct HueSixths {
    float sixths[255];
    uint8_t sector[255];
};
inline constexpr HueSixths hueSixths = [] {
    HueSixths table{};
    for (int h = 0; h < 255; ++h) {
        table.sixths[h] = static_cast<float>(h * 6) / 255;
        table.sector[h] = static_cast<uint8_t>(static_cast<int>(table.sixths[h]));
    }
    return table;
}();

// v / 255 in single precision, as hsvToRgb divides.
inline constexpr std::array<float, 256> floatUnit = [] {
    std::array<float, 256> unit{};
    for (int v = 0; v < 256; ++v)
        unit[v] = static_cast<float>(v) / 255;
    return unit;
}();

inline float floatUnitOf(int32_t v) {
    return static_cast<uint32_t>(v) <= 255 ? floatUnit[static_cast<uint32_t>(v)]
                                           : static_cast<float>(v) / 255;
}

// hsvToRgb for a hue of 0..255 and a saturation and value within the
// operands' range (those operandToHsv gives, or a table colour's), with the
// divisions taken from tables and the grey chosen by a select; the same
// results bit for bit.
[[gnu::always_inline]] inline void operandFromHsv(int32_t &h, int32_t &s, int32_t &v) {
    const int32_t hue = h < 255 ? h : 0, saturation = s, value = v; // 255 is 0
    const float hf = hueSixths.sixths[hue];
    const float sf = floatUnitOf(saturation);
    const float f = hf - static_cast<float>(hueSixths.sector[hue]);
    const float vf = floatUnitOf(value);
    const float picks[4] = {vf, vf * (1 - sf), vf * (1 - sf * f), vf * (1 - sf * (1 - f))};
    const uint8_t *pick = sectorPicks[hueSixths.sector[hue]];
    const int32_t red = static_cast<int32_t>(picks[pick[0]] * 255.0f);
    const int32_t green = static_cast<int32_t>(picks[pick[1]] * 255.0f);
    const int32_t blue = static_cast<int32_t>(picks[pick[2]] * 255.0f);
    const int32_t grey = -static_cast<int32_t>(saturation == 0);
    h = (grey & value) | (~grey & red);
    s = (grey & value) | (~grey & green);
    v = (grey & value) | (~grey & blue);
}

} // namespace tintaro
