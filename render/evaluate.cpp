// Recolours the channels in use of one sample from the frame's tables.
#include "render/evaluate.h"

#include "core/settings.h"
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

void computeSources(const ShadingRecord &record, int32_t (&source)[channelCount]) {
    source[0] = sourceValue((record.color[0] + record.color[1] + record.color[2]) / 3);
    for (int i = 1; i < channelCount; ++i) source[i] = sourceValue(record.*scalarField[i]);
}

// The source values fixed before any channel changes the record. A master
// publishes them; a slave takes the last master's, or computes its own when
// there is no shared block.
void sourceValues(const ShaderInstance &self, const ShadingRecord &record,
                  int32_t (&source)[channelCount]) {
    SharedSourceBlock *block = self.sharedBlock;
    if (self.linkRole != roleMaster && block != nullptr) {
        for (int i = 0; i < channelCount; ++i) source[i] = clampSource(block->values[i]);
        return;
    }
    computeSources(record, source);
    if (self.linkRole == roleMaster && block != nullptr)
        for (int i = 0; i < channelCount; ++i) block->values[i] = source[i];
}

double opacity(const ShaderInstance &self, int i, uint8_t alpha, double facingCosine) {
    const double e = edgeFactor(facingCosine, self.curEdgeThreshold[i], self.edgeInvert[i]);
    return ((byteUnit[alpha] * self.curTextureOpacity[i]) / 100) *
           ((e - 1) * (1 - self.curEdgeOpacity[i] / 100) + 1);
}

void applyColor(int mode, const uint8_t (&entry)[3], double o, double (&color)[3]) {
    const double base[3] = {color[0], color[1], color[2]};
    double top[3] = {byteUnit[entry[0]], byteUnit[entry[1]], byteUnit[entry[2]]};
    if (mode != modeNormal) compositeColors(mode, base, top);
    for (int k = 0; k < 3; ++k) color[k] = base[k] + (top[k] - base[k]) * o;
}

void applyScalar(int mode, uint8_t entry, double o, double &value) {
    const double base[3] = {value, value, value};
    const double v = byteUnit[entry];
    double top[3] = {v, v, v};
    if (mode != modeNormal) compositeColors(mode, base, top);
    value = base[0] + (top[0] - base[0]) * o;
}

void applyChannel(const ShaderInstance &self, int i, int32_t x, ShadingRecord &record) {
    const double o = opacity(self, i, self.spectrumTables[i + channelCount][x][0],
                             record.facingCosine);
    // Nothing to fade in; this also keeps a NaN opacity out of the record.
    if (o == 0 || o != o) return;
    const uint8_t(&entry)[3] = self.spectrumTables[i][x];
    if (i == channelColor)
        applyColor(self.compositeMode[i], entry, o, record.color);
    else
        applyScalar(self.compositeMode[i], entry[0], o, record.*scalarField[i]);
}

} // namespace

void evaluate(void *instance, ShadingRecord *record) {
    const ShaderInstance &self = *static_cast<const ShaderInstance *>(instance);
    if (self.disabled == 1) return;
    int32_t source[channelCount];
    sourceValues(self, *record, source);
    for (int i = 0; i < channelCount; ++i) {
        if (!self.channelInUse[i]) continue;
        // A damaged channel choice falls back to the channel itself.
        const int from = self.sourceChannel[i] < channelCount ? self.sourceChannel[i] : i;
        applyChannel(self, i, source[from], *record);
    }
}

} // namespace tintaro
