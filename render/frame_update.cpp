// Samples the animated parameters, finds the morph position and builds the
// twelve tables that every sample of the frame reads.
#include "core/operations.h"

#include "core/instance.h"
#include "core/services.h"
#include "render/morph_blend.h"
#include "render/morph_position.h"

namespace tintaro {

namespace {

// The slot's envelope at time, or fallback when the slot is empty.
double currentValue(const EnvelopeSlot &slot, double fallback, double time) {
    if (slot.envelope == nullptr || services.envelopes == nullptr) return fallback;
    double value = fallback;
    services.envelopes->evaluate(slot.envelope, time, &value);
    return value;
}

void sampleParameters(ShaderInstance &self, double time) {
    for (int i = 0; i < channelCount; ++i) {
        self.curTextureOpacity[i] =
            currentValue(self.textureOpacityEnv[i], self.textureOpacity[i], time);
        self.curEdgeOpacity[i] = currentValue(self.edgeOpacityEnv[i], self.edgeOpacity[i], time);
        self.curEdgeThreshold[i] =
            currentValue(self.edgeThresholdEnv[i], self.edgeThreshold[i], time);
    }
}

void staticMorph(ShaderInstance &self, const MorphKey &lower, const MorphKey &upper,
                 double fraction) {
    buildKeyTables(lower, self.workTables[0]);
    buildKeyTables(upper, self.workTables[1]);
    for (int s = 0; s < spectrumCount; ++s)
        crossFadeTable(self.workTables[0][s], self.workTables[1][s], fraction,
                       self.spectrumTables[s]);
}

} // namespace

int32_t frameUpdate(void *instance, int32_t /*frame*/, double time) {
    ShaderInstance &self = *static_cast<ShaderInstance *>(instance);
    sampleParameters(self, time);

    // Without a morph envelope only key 0 counts, whatever the key count.
    const double m = currentValue(self.morphEnv, 0.0, time);
    const MorphPosition at = morphPosition(m, self.morphEnv.envelope ? self.morphKeyCount : 1);
    const MorphKey &lower = *self.morphKeys[at.lower];
    const MorphKey &upper = *self.morphKeys[at.upper];

    if (self.dynamicMorph != 0) {
        blendKeys(lower, upper, *self.morphKeys[0], at.fraction, self.blendedKey);
        buildKeyTables(self.blendedKey, self.spectrumTables);
    } else {
        staticMorph(self, lower, upper, at.fraction);
    }
    return 0;
}

} // namespace tintaro
