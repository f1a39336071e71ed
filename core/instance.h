// The module's live record of one surface's use of the shader: the settings,
// the storage it owns (morph keys, envelope handles) and what rendering
// derives from them once per frame. The host never sees inside it.
#pragma once

#include <cstdint>

#include "core/host_abi.h"
#include "core/settings_model.h"

namespace tintaro {

// 256 entries of R, G, B; entry x serves source value x.
using SpectrumTable = uint8_t[tableSize][3];

struct EnvelopeSlot {
    EnvelopeDescriptor *descriptor; // attached by the panel when it opens
    void *envelope;                 // host envelope handle; null: the static setting applies
};

// Six source values in ShadingChannel order, in the host's render memory
// under sharedBlockName.
struct SharedSourceBlock {
    int32_t values[channelCount];
};
static_assert(sizeof(SharedSourceBlock) == 24);
inline constexpr const char *sharedBlockName = "Tintaro";

struct ShaderInstance {
    // Persisted settings, in stored order.
    int32_t version;
    uint8_t linkRole;
    uint8_t sourceChannel[channelCount];
    uint8_t compositeMode[channelCount];
    int32_t textureOpacity[channelCount]; // percent
    int32_t edgeInvert[channelCount];
    int32_t edgeOpacity[channelCount]; // percent
    double edgeThreshold[channelCount];
    MorphKey blendedKey;   // scratch of the dynamic morph; stored and read back without effect
    int32_t morphKeyCount; // 1..maxMorphKeys
    int32_t dynamicMorph;  // non-zero: dynamic morph
    MorphKey *morphKeys[maxMorphKeys];
    EnvelopeSlot textureOpacityEnv[channelCount];
    EnvelopeSlot edgeOpacityEnv[channelCount];
    EnvelopeSlot edgeThresholdEnv[channelCount];
    EnvelopeSlot morphEnv;

    // Derived per frame; never saved.
    SpectrumTable workTables[2][spectrumCount]; // static morph: lower [0], upper [1] key
    SpectrumTable spectrumTables[spectrumCount];
    uint8_t channelInUse[channelCount];
    SharedSourceBlock *sharedBlock;
    uint8_t disabled;
    double curTextureOpacity[channelCount];
    double curEdgeOpacity[channelCount];
    double curEdgeThreshold[channelCount];
};

// The envelope slots in stored order (envelopeSlotIndex).
inline EnvelopeSlot &envelopeSlot(ShaderInstance &instance, int index) {
    const int channel = index % channelCount;
    switch (envelopeSlotGroup(index)) {
    case groupTextureOpacity:
        return instance.textureOpacityEnv[channel];
    case groupEdgeOpacity:
        return instance.edgeOpacityEnv[channel];
    case groupEdgeThreshold:
        return instance.edgeThresholdEnv[channel];
    default:
        return instance.morphEnv;
    }
}
inline const EnvelopeSlot &envelopeSlot(const ShaderInstance &instance, int index) {
    return envelopeSlot(const_cast<ShaderInstance &>(instance), index);
}

// Releases keys 0 .. morphKeyCount - 1 and nulls their entries.
void releaseKeys(ShaderInstance &instance);

} // namespace tintaro
