// The small arithmetic of one shaded sample, shared by evaluate and its tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/host_abi.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
#if defined(__SSE2__)
    // The same selects as maxsd and minsd: the compiler would make
    // branches of them, which values at the clamps mispredict.
    __m128d scaled = _mm_mul_sd(_mm_set_sd(surfaceValue), _mm_set_sd(255.0));
    scaled = _mm_max_sd(scaled, _mm_setzero_pd()); // scaled > 0 ? scaled : 0, also NaN
    scaled = _mm_min_sd(scaled, _mm_set_sd(255.0));
    return _mm_cvttsd_si32(scaled);
#else
    double scaled = surfaceValue * 255;
    scaled = scaled > 0 ? scaled : 0; // also NaN
    scaled = scaled < 255 ? scaled : 255;
    return static_cast<int32_t>(scaled);
#endif
}

// A source value from the shared block, which any master (or nobody) wrote.
inline int32_t clampSource(int32_t value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

// facingCosine / threshold, capped at 1, no lower bound; inverted to 1 - e
// when invert is 1. A quotient without a value (0 / 0 at threshold 0 and
// cosine 0, or a NaN cosine or threshold) counts as facing: e = 1. A
// quotient of minus infinity (a negative cosine over a zero threshold) is
// taken as the silhouette, e = 0, so that no opacity becomes infinite. A
// threshold of -0.0 is a zero threshold like any other.
inline double edgeFactor(double facingCosine, double threshold, int32_t invert);

// edgeFactor without the invert flag, and without branches: the minimum
// with 1 takes NaN to 1 as well, and only minus infinity fails the last test.
inline double plainEdgeFactor(double facingCosine, double threshold) {
    double e = facingCosine / (threshold + 0.0); // -0.0 + 0.0 is +0.0
    e = e < 1.0 ? e : 1.0;
    return e > -std::numeric_limits<double>::infinity() ? e : 0.0;
}

inline double edgeFactor(double facingCosine, double threshold, int32_t invert) {
    const double e = plainEdgeFactor(facingCosine, threshold);
    return invert == 1 ? 1 - e : e;
}

// value + (top - value) * o, or value itself where o fades nothing in (o
// zero or NaN), chosen without a branch. A NaN o makes the fade NaN.
inline double fadeIn(double value, double top, double o) {
#if defined(__SSE2__)
    const __m128d v = _mm_set_sd(value), w = _mm_set_sd(o);
    const __m128d faded = _mm_add_sd(v, _mm_mul_sd(_mm_sub_sd(_mm_set_sd(top), v), w));
    // A fade without a value (inf - inf, 0 * inf) keeps the sample's value.
    const __m128d use = _mm_and_pd(_mm_cmpneq_sd(w, _mm_setzero_pd()), _mm_cmpord_sd(faded, faded));
    return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(use, faded), _mm_andnot_pd(use, v)));
#else
    const double faded = value + (top - value) * o;
    // A fade without a value (inf - inf, 0 * inf) keeps the sample's value.
    return o != 0 && faded == faded ? faded : value;
#endif
}

// The values of a record that the channels write: red, green, blue, then
// the five scalars, side by side.
inline constexpr int fadedValues = 8;
static_assert(offsetof(ShadingRecord, luminosity) == 3 * sizeof(double) &&
              offsetof(ShadingRecord, transparency) == (fadedValues - 1) * sizeof(double));

// fadeIn on every value of the record, two at a time where SSE2 has the
// same operations on pairs.
[[gnu::always_inline]] inline void fadeRecord(ShadingRecord &record,
                                              const double (&top)[fadedValues],
                                              const double (&o)[fadedValues]) {
#if defined(__SSE2__)
    auto *values = reinterpret_cast<unsigned char *>(&record);
    for (int k = 0; k < fadedValues; k += 2) {
        double *pair = reinterpret_cast<double *>(values + k * sizeof(double));
        // Pairs made of registers: a 16-byte load of two 8-byte stores would stall.
        const __m128d v = _mm_loadu_pd(pair), w = _mm_set_pd(o[k + 1], o[k]);
        const __m128d faded =
            _mm_add_pd(v, _mm_mul_pd(_mm_sub_pd(_mm_set_pd(top[k + 1], top[k]), v), w));
        // As fadeIn: a zero opacity, or a fade without a value, keeps the value.
        const __m128d use =
            _mm_and_pd(_mm_cmpneq_pd(w, _mm_setzero_pd()), _mm_cmpord_pd(faded, faded));
        _mm_storeu_pd(pair, _mm_or_pd(_mm_and_pd(use, faded), _mm_andnot_pd(use, v)));
    }
#else
    double *values[fadedValues] = {record.color,         record.color + 1,    record.color + 2,
                                   &record.luminosity,   &record.diffuse,     &record.specular,
                                   &record.reflectivity, &record.transparency};
    for (int k = 0; k < fadedValues; ++k)
        *values[k] = fadeIn(*values[k], top[k], o[k]);
#endif
}

} // namespace tintaro
