#include "render/morph_blend.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace tintaro {

namespace {

// Both weights lie in 0..1 and sum to 1, so the result stays within 0..255.
uint8_t blendByte(uint8_t lower, uint8_t upper, double lowerWeight, double upperWeight) {
    return static_cast<uint8_t>(lower * lowerWeight + upper * upperWeight);
}

// The bytes of an array of bytes, whatever its rank.
template <class Array> const uint8_t *bytesOf(const Array &array) {
    return reinterpret_cast<const uint8_t *>(&array);
}
template <class Array> uint8_t *bytesOf(Array &array) {
    return reinterpret_cast<uint8_t *>(&array);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen bytes a step, four doubles a lane: the same conversions,
// products, sum and truncation as one byte at a time. Returns the bytes done.
__attribute__((target("avx2"))) std::size_t blendBytesAvx2(const uint8_t *lower,
                                                           const uint8_t *upper, std::size_t count,
                                                           double lowerWeight, double fraction,
                                                           uint8_t *out) {
    const __m256d lw = _mm256_set1_pd(lowerWeight), uw = _mm256_set1_pd(fraction);
    std::size_t b = 0;
    for (; b + 16 <= count; b += 16) {
        __m128i ints[4];
        for (int q = 0; q < 4; ++q) {
            int32_t l4, u4;
            std::memcpy(&l4, lower + b + 4 * static_cast<std::size_t>(q), 4);
            std::memcpy(&u4, upper + b + 4 * static_cast<std::size_t>(q), 4);
            const __m256d l = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(l4)));
            const __m256d u = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(u4)));
            ints[q] =
                _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(l, lw), _mm256_mul_pd(u, uw)));
        }
        const __m128i words0 = _mm_packs_epi32(ints[0], ints[1]);
        const __m128i words1 = _mm_packs_epi32(ints[2], ints[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + b), _mm_packus_epi16(words0, words1));
    }
    return b;
}
// Asked at load time; the CPU model is set up first, as a static
// initialiser may run before the runtime's own.
const bool haveAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

// Blends count bytes. A flat loop, so that the compiler can take several
// bytes per step; each byte is still the same two products and one sum.
void blendBytes(const uint8_t *lower, const uint8_t *upper, std::size_t count, double fraction,
                uint8_t *out) {
    const double lowerWeight = 1 - fraction;
    std::size_t b = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (haveAvx2) b = blendBytesAvx2(lower, upper, count, lowerWeight, fraction, out);
#endif
#if defined(__SSE2__)
    // Sixteen bytes a step, two doubles a lane pair: the same conversions,
    // products, sum and truncation as one byte at a time.
    const __m128d lw = _mm_set1_pd(lowerWeight), uw = _mm_set1_pd(fraction);
    const __m128i zero = _mm_setzero_si128();
    for (; b + 16 <= count; b += 16) {
        const __m128i l8 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(lower + b));
        const __m128i u8 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(upper + b));
        const __m128i l16[2] = {_mm_unpacklo_epi8(l8, zero), _mm_unpackhi_epi8(l8, zero)};
        const __m128i u16[2] = {_mm_unpacklo_epi8(u8, zero), _mm_unpackhi_epi8(u8, zero)};
        __m128i words[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i l32[2] = {_mm_unpacklo_epi16(l16[h], zero),
                                    _mm_unpackhi_epi16(l16[h], zero)};
            const __m128i u32[2] = {_mm_unpacklo_epi16(u16[h], zero),
                                    _mm_unpackhi_epi16(u16[h], zero)};
            __m128i ints[2];
            for (int q = 0; q < 2; ++q) {
                const __m128d lo = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(l32[q]), lw),
                                              _mm_mul_pd(_mm_cvtepi32_pd(u32[q]), uw));
                const __m128d hi =
                    _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(l32[q], 0x0e)), lw),
                               _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(u32[q], 0x0e)), uw));
                ints[q] = _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
            }
            words[h] = _mm_packs_epi32(ints[0], ints[1]);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + b),
                         _mm_packus_epi16(words[0], words[1]));
    }
#endif
    for (; b < count; ++b)
        out[b] = blendByte(lower[b], upper[b], lowerWeight, fraction);
}

} // namespace

void blendKeys(const MorphKey &lower, const MorphKey &upper, const MorphKey &flagsKey,
               double fraction, MorphKey &blended) {
    blendBytes(bytesOf(lower.positions), bytesOf(upper.positions), sizeof lower.positions, fraction,
               bytesOf(blended.positions));
    blendBytes(bytesOf(lower.colors), bytesOf(upper.colors), sizeof lower.colors, fraction,
               bytesOf(blended.colors));
    std::memcpy(blended.active, flagsKey.active, sizeof blended.active);
}

void crossFadeTable(const SpectrumTable &lower, const SpectrumTable &upper, double fraction,
                    SpectrumTable &faded) {
    blendBytes(bytesOf(lower), bytesOf(upper), sizeof(SpectrumTable), fraction, bytesOf(faded));
}

} // namespace tintaro
