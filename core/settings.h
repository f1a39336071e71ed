// The settings record of one surface's use of the shader, and its companions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/host_abi.h"

namespace tintaro {

inline constexpr int channelCount = 6;
inline constexpr int spectrumCount = 12; // s < 6 colour spectrum of channel s, else alpha of s - 6
inline constexpr int pointCount = 6;
inline constexpr int tableSize = 256;
inline constexpr int maxMorphKeys = 1024;
inline constexpr int envelopeSlotCount =
    19; // 6 texture opacity, 6 edge opacity, 6 threshold, morph
inline constexpr int32_t currentVersion = 210;
inline constexpr int32_t firstFullLayoutVersion = 200;

enum ShadingChannel : uint8_t {
    channelColor = 0,
    channelLuminosity = 1,
    channelDiffuse = 2,
    channelSpecular = 3,
    channelReflectivity = 4,
    channelTransparency = 5
};

enum CompositeMode : uint8_t {
    modeNormal = 0,
    modeMultiply,
    modeScreen,
    modeOverlay,
    modeDifference,
    modeAddition,
    modeSubtract,
    modeDarken,
    modeLighten,
    modeHue,
    modeSaturation,
    modeColor,
    modeLuminosity,
    compositeModeCount
};

enum LinkRole : uint8_t { roleMaster = 0, roleSlave = 1 };

// One complete set of the twelve spectrum definitions: 360 bytes, the same
// bytes in memory, in the scene data block and in preset files.
struct MorphKey {
    uint8_t positions[spectrumCount][pointCount]; // 0..100
    uint8_t colors[spectrumCount][pointCount][3]; // R, G, B
    uint8_t active[spectrumCount][pointCount];    // only 1 counts as active
};
inline constexpr std::size_t morphKeyBytes = 360;
static_assert(sizeof(MorphKey) == morphKeyBytes);
static_assert(offsetof(MorphKey, colors) == 72 && offsetof(MorphKey, active) == 288);

// Point j of spectrum s of a key, gathered from the three arrays.
struct SpectrumPoint {
    uint8_t position;
    uint8_t color[3];
    uint8_t active;
};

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

// The 19 envelope slots in stored order.
inline EnvelopeSlot &envelopeSlot(ShaderInstance &instance, int index) {
    if (index < channelCount) return instance.textureOpacityEnv[index];
    if (index < 2 * channelCount) return instance.edgeOpacityEnv[index - channelCount];
    if (index < 3 * channelCount) return instance.edgeThresholdEnv[index - 2 * channelCount];
    return instance.morphEnv;
}
inline const EnvelopeSlot &envelopeSlot(const ShaderInstance &instance, int index) {
    return envelopeSlot(const_cast<ShaderInstance &>(instance), index);
}

// The four module-wide descriptors handed to the envelope editor.
extern EnvelopeDescriptor textureOpacityDescriptor;
extern EnvelopeDescriptor edgeOpacityDescriptor;
extern EnvelopeDescriptor edgeThresholdDescriptor;
extern EnvelopeDescriptor morphDescriptor;

} // namespace tintaro
