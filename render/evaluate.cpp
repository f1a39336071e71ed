// Recolours the channels in use of one sample from the frame's tables.
#include "core/operations.h"

#include <bit>
#include <cstdint>

#include "core/instance.h"
#include "render/composite.h"
#include "render/sample_math.h"

namespace tintaro {

namespace {

// The record's value of each scalar channel; channel 0 is the colour.
constexpr double ShadingRecord::*scalarField[channelCount] = {
    nullptr,
    &ShadingRecord::luminosity,
    &ShadingRecord::diffuse,
    &ShadingRecord::specular,
    &ShadingRecord::reflectivity,
    &ShadingRecord::transparency,
};

// The source values fixed before any channel changes the record. A master
// publishes them; a slave takes the last master's, or computes its own when
// there is no shared block.
void sourceValues(const ShaderInstance &self, const ShadingRecord &record,
                  int32_t (&source)[channelCount]) {
    SharedSourceBlock *block = self.sharedBlock;
    if (self.linkRole != roleMaster && block != nullptr) {
        for (int i = 0; i < channelCount; ++i)
            source[i] = clampSource(block->values[i]);
        return;
    }
    source[0] = sourceValue((record.color[0] + record.color[1] + record.color[2]) / 3);
    source[1] = sourceValue(record.luminosity);
    source[2] = sourceValue(record.diffuse);
    source[3] = sourceValue(record.specular);
    source[4] = sourceValue(record.reflectivity);
    source[5] = sourceValue(record.transparency);
    if (self.linkRole == roleMaster && block != nullptr) {
        // One store per value, each from its register (no wide reload of the array).
        block->values[0] = source[0], block->values[1] = source[1], block->values[2] = source[2];
        block->values[3] = source[3], block->values[4] = source[4], block->values[5] = source[5];
    }
}

bool isFullPercent(double percent) {
    return std::bit_cast<uint64_t>(percent) == std::bit_cast<uint64_t>(100.0);
}

// Sets o = ((a / 255) * texture opacity / 100) * ((e - 1) * (1 - edge
// opacity / 100) + 1) and tells whether it fades anything in: a zero
// opacity changes nothing, and a NaN one is kept out of the record the same
// way. At 100 percent for both, the defaults, the same value comes from a
// table (the edge term is then exactly 1, e being always finite).
bool opacity(const ShaderInstance &self, int i, uint8_t alpha, double facingCosine, double &o) {
    const double textureOpacity = self.curTextureOpacity[i];
    const double edgeOpacity = self.curEdgeOpacity[i];
    if (isFullPercent(textureOpacity) && isFullPercent(edgeOpacity)) {
        o = alphaAtFullOpacity[alpha];
        return alpha != 0;
    }
    const double e = edgeFactor(facingCosine, self.curEdgeThreshold[i], self.edgeInvert[i]);
    o = ((byteUnit[alpha] * textureOpacity) / 100) * ((e - 1) * (1 - edgeOpacity / 100) + 1);
    return o < 0 || o > 0;
}

// The table entry (and alpha) that channel i looks up for this sample.
int32_t lookupIndex(const ShaderInstance &self, int i, const int32_t (&source)[channelCount]) {
    // A damaged channel choice falls back to the channel itself.
    const int from = self.sourceChannel[i] < channelCount ? self.sourceChannel[i] : i;
    return source[from];
}

void applyColor(const ShaderInstance &self, const int32_t (&source)[channelCount],
                ShadingRecord &record) {
    const int32_t x = lookupIndex(self, channelColor, source);
    double o;
    if (!opacity(self, channelColor, self.spectrumTables[channelCount][x][0], record.facingCosine,
                 o))
        return;
    const uint8_t(&entry)[3] = self.spectrumTables[channelColor][x];
    const double base[3] = {record.color[0], record.color[1], record.color[2]};
    double top[3] = {byteUnit[entry[0]], byteUnit[entry[1]], byteUnit[entry[2]]};
    if (self.compositeMode[channelColor] != modeNormal)
        compositeColors(self.compositeMode[channelColor], base, top);
    for (int k = 0; k < 3; ++k)
        record.color[k] = base[k] + (top[k] - base[k]) * o;
}

// Both operands of a scalar channel are greys, and only component 0 of the
// composite is used. One instance per channel, so that field and table
// offsets are constants.
template <int i>
void applyScalar(const ShaderInstance &self, const int32_t (&source)[channelCount],
                 ShadingRecord &record) {
    if (!self.channelInUse[i]) return;
    const int32_t x = lookupIndex(self, i, source);
    double o;
    if (!opacity(self, i, self.spectrumTables[i + channelCount][x][0], record.facingCosine, o))
        return;
    double &value = record.*scalarField[i];
    const double base = value;
    double top = byteUnit[self.spectrumTables[i][x][0]];
    if (self.compositeMode[i] != modeNormal) top = compositeGrey(self.compositeMode[i], base, top);
    value = base + (top - base) * o;
}

} // namespace

void evaluate(void *instance, ShadingRecord *record) {
    const ShaderInstance &self = *static_cast<const ShaderInstance *>(instance);
    if (self.disabled == 1) return;
    int32_t source[channelCount];
    sourceValues(self, *record, source);
    if (self.channelInUse[channelColor]) applyColor(self, source, *record);
    applyScalar<channelLuminosity>(self, source, *record);
    applyScalar<channelDiffuse>(self, source, *record);
    applyScalar<channelSpecular>(self, source, *record);
    applyScalar<channelReflectivity>(self, source, *record);
    applyScalar<channelTransparency>(self, source, *record);
}

} // namespace tintaro
