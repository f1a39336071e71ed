#include "render/morph_blend.h"

#include <cstddef>
#include <cstring>

#include "render/spectrum_table.h"

namespace tintaro {

namespace {

// Both weights lie in 0..1 and sum to 1, so the result stays within 0..255.
uint8_t blendByte(uint8_t lower, uint8_t upper, double lowerWeight, double upperWeight) {
    return static_cast<uint8_t>(lower * lowerWeight + upper * upperWeight);
}

// Blends rows of count bytes.
template <std::size_t count>
void blendRows(const uint8_t (*lower)[count], const uint8_t (*upper)[count], std::size_t rows,
               double fraction, uint8_t (*out)[count]) {
    const double lowerWeight = 1 - fraction;
    for (std::size_t row = 0; row < rows; ++row)
        for (std::size_t b = 0; b < count; ++b)
            out[row][b] = blendByte(lower[row][b], upper[row][b], lowerWeight, fraction);
}

} // namespace

void blendKeys(const MorphKey &lower, const MorphKey &upper, const MorphKey &flagsKey,
               double fraction, MorphKey &blended) {
    blendRows(lower.positions, upper.positions, spectrumCount, fraction, blended.positions);
    for (int s = 0; s < spectrumCount; ++s)
        blendRows(lower.colors[s], upper.colors[s], pointCount, fraction, blended.colors[s]);
    std::memcpy(blended.active, flagsKey.active, sizeof blended.active);
}

void crossFadeTable(const SpectrumTable &lower, const SpectrumTable &upper, double fraction,
                    SpectrumTable &faded) {
    blendRows(lower, upper, tableSize, fraction, faded);
}

void buildKeyTables(const MorphKey &key, SpectrumTable (&tables)[spectrumCount]) {
    SpectrumPoint points[pointCount];
    for (int s = 0; s < spectrumCount; ++s) {
        gatherPoints(key, s, points);
        buildSpectrumTable(s, points, tables[s]);
    }
}

} // namespace tintaro
