#include "render/morph_blend.h"

#include <cstring>

#include "render/spectrum_table.h"

namespace tintaro {

namespace {

// Both weights lie in 0..1 and sum to 1, so the result stays within 0..255.
uint8_t blendByte(uint8_t lower, uint8_t upper, double lowerWeight, double upperWeight) {
    return static_cast<uint8_t>(lower * lowerWeight + upper * upperWeight);
}

void blendBytes(const uint8_t *lower, const uint8_t *upper, int count, double fraction,
                uint8_t *out) {
    const double lowerWeight = 1 - fraction;
    for (int b = 0; b < count; ++b) out[b] = blendByte(lower[b], upper[b], lowerWeight, fraction);
}

} // namespace

void blendKeys(const MorphKey &lower, const MorphKey &upper, const MorphKey &flagsKey,
               double fraction, MorphKey &blended) {
    blendBytes(&lower.positions[0][0], &upper.positions[0][0], sizeof lower.positions, fraction,
               &blended.positions[0][0]);
    blendBytes(&lower.colors[0][0][0], &upper.colors[0][0][0], sizeof lower.colors, fraction,
               &blended.colors[0][0][0]);
    std::memcpy(blended.active, flagsKey.active, sizeof blended.active);
}

void crossFadeTable(const SpectrumTable &lower, const SpectrumTable &upper, double fraction,
                    SpectrumTable &faded) {
    blendBytes(&lower[0][0], &upper[0][0], sizeof(SpectrumTable), fraction, &faded[0][0]);
}

void buildKeyTables(const MorphKey &key, SpectrumTable (&tables)[spectrumCount]) {
    SpectrumPoint points[pointCount];
    for (int s = 0; s < spectrumCount; ++s) {
        gatherPoints(key, s, points);
        buildSpectrumTable(s, points, tables[s]);
    }
}

} // namespace tintaro
