// The small arithmetic of one shaded sample, shared by evaluate and its tests.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace tintaro {

// byteUnit[b] == b / 255.0, exactly as the division gives it.
inline constexpr std::array<double, 256> byteUnit = [] {
    std::array<double, 256> unit{};
    for (int b = 0; b < 256; ++b)
        unit[b] = b / 255.0;
    return unit;
}();

// alphaAtFullOpacity[a] == (a / 255.0 * 100) / 100, the alpha factor of an
// opacity at a texture opacity of 100 percent, without dividing per sample.
inline constexpr std::array<double, 256> alphaAtFullOpacity = [] {
    std::array<double, 256> factor{};
    for (int a = 0; a < 256; ++a)
        factor[a] = (byteUnit[a] * 100) / 100;
    return factor;
}();

// A surface value (nominally 0..1) scaled by 255 and truncated; values that
// would fall outside the tables are clamped to 0..255, NaN gives 0.
inline int32_t sourceValue(double surfaceValue) {
    double scaled = surfaceValue * 255;
    scaled = scaled > 0 ? scaled : 0; // also NaN
    scaled = scaled < 255 ? scaled : 255;
    return static_cast<int32_t>(scaled);
}

// A source value from the shared block, which any master (or nobody) wrote.
inline int32_t clampSource(int32_t value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

// facingCosine / threshold, capped at 1, no lower bound; inverted to 1 - e
// when invert is 1. A quotient without a value (0 / 0 at threshold 0 and
// cosine 0, or a NaN cosine or threshold) counts as facing: e = 1. A
// quotient of minus infinity (a negative cosine over a zero threshold) is
// taken as the silhouette, e = 0, so that no opacity becomes infinite. A
// threshold of -0.0 is a zero threshold like any other.
inline double edgeFactor(double facingCosine, double threshold, int32_t invert) {
    double e = facingCosine / (threshold + 0.0); // -0.0 + 0.0 is +0.0
    if (e > 1.0 || e != e)
        e = 1.0;
    else if (e == -std::numeric_limits<double>::infinity())
        e = 0.0;
    return invert == 1 ? 1 - e : e;
}

} // namespace tintaro
