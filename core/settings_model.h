// The settings model: counts, enums, the morph key and every persisted
// setting of one surface as plain values, with the defaults of a new
// instance. Shared by the module and the host; holds nothing live.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

namespace tintaro {

inline constexpr int channelCount = 6;
inline constexpr int spectrumCount = 12; // s < 6 colour spectrum of channel s, else alpha of s - 6
inline constexpr int pointCount = 6;
inline constexpr int tableSize = 256;
inline constexpr int maxMorphKeys = 1024;
inline constexpr int32_t currentVersion = 210;
inline constexpr int32_t firstFullLayoutVersion = 200;
inline constexpr int maxPosition = 100; // a position of 100 sits at table entry 255

// The 19 envelope slots in stored order: the groups below, one slot per
// channel each, then the morph envelope.
enum EnvelopeGroup : uint8_t {
    groupTextureOpacity = 0,
    groupEdgeOpacity = 1,
    groupEdgeThreshold = 2,
    groupMorph = 3,
    envelopeGroupCount
};
inline constexpr int envelopeSlotCount = 3 * channelCount + 1;
inline constexpr int morphSlot = envelopeSlotCount - 1;
inline constexpr int envelopeSlotIndex(int group, int channel) {
    return group == groupMorph ? morphSlot : group * channelCount + channel;
}
inline constexpr EnvelopeGroup envelopeSlotGroup(int slot) {
    return slot >= morphSlot ? groupMorph : static_cast<EnvelopeGroup>(slot / channelCount);
}

// The one walk over the envelope entries, for everyone who visits them:
// visit(slot) for every slot in stored order. A visit that returns a bool
// ends the walk by returning false; the walk returns whether it reached
// the end.
template <class Visit> constexpr bool forEachEnvelopeSlot(Visit &&visit) {
    for (int slot = 0; slot < envelopeSlotCount; ++slot) {
        if constexpr (std::is_same_v<decltype(visit(slot)), bool>) {
            if (!visit(slot)) return false;
        } else {
            visit(slot);
        }
    }
    return true;
}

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

// One key of an envelope: the six fields a preset stores, in file order.
struct EnvelopeKeyData {
    int32_t keyWord1;
    double keyReal1, keyReal2, keyReal3, keyReal4;
    int32_t keyWord2;
};

// An envelope as a preset stores it: three words and its keys in key order.
struct EnvelopeData {
    int32_t envWord1, envWord2, envWord3;
    std::vector<EnvelopeKeyData> keys;
};

// The saved settings of one surface besides its keys and envelopes, in
// stored order (the key count sits between blendedKey and dynamicMorph in
// the stored bytes). The settings data and an instance's live settings
// (core/instance_settings.h) both hold their fixed settings in this one struct.
struct SavedFields {
    int32_t version;
    uint8_t linkRole;
    uint8_t sourceChannel[channelCount];
    uint8_t compositeMode[channelCount];
    int32_t textureOpacity[channelCount]; // percent
    int32_t edgeInvert[channelCount];
    int32_t edgeOpacity[channelCount]; // percent
    double edgeThreshold[channelCount];
    MorphKey blendedKey;  // scratch of the dynamic morph; stored and read back without effect
    int32_t dynamicMorph; // non-zero: dynamic morph
};

// Every persisted field of an instance. keys.size() is the morph key count;
// an envelope slot without a value is empty.
struct SettingsData : SavedFields {
    std::vector<MorphKey> keys;
    std::array<std::optional<EnvelopeData>, envelopeSlotCount> envelopes;
};

// The defaults of a new instance: the one place they are written. The keys
// and envelopes are the caller's.
constexpr void setDefaultFields(SavedFields &settings) {
    settings.version = currentVersion;
    settings.linkRole = roleMaster;
    for (int i = 0; i < channelCount; ++i) {
        settings.sourceChannel[i] = static_cast<uint8_t>(i);
        settings.compositeMode[i] = modeNormal;
        settings.textureOpacity[i] = 100;
        settings.edgeInvert[i] = 0;
        settings.edgeOpacity[i] = 100;
        settings.edgeThreshold[i] = 1.0;
    }
    settings.blendedKey = MorphKey{};
    settings.dynamicMorph = 1;
}

// Key 0 of a new instance: on every spectrum points at 100, 80, .. 0, all
// inactive, point 0 white and the rest black; spectrum 0 runs from blue at
// 0 to red at 100, its two end points active.
constexpr MorphKey defaultMorphKey() {
    constexpr uint8_t positions[pointCount] = {100, 80, 60, 40, 20, 0};
    MorphKey key{};
    for (int s = 0; s < spectrumCount; ++s) {
        for (int j = 0; j < pointCount; ++j) {
            key.positions[s][j] = positions[j];
            const uint8_t grey = j == 0 ? 255 : 0;
            key.colors[s][j][0] = key.colors[s][j][1] = key.colors[s][j][2] = grey;
        }
    }
    key.colors[0][0][1] = key.colors[0][0][2] = 0; // point 0: red
    key.colors[0][5][2] = 255;                     // point 5: blue
    key.active[0][0] = key.active[0][5] = 1;
    return key;
}

// The settings a new instance holds: one default key, no envelope.
inline SettingsData defaultSettings() {
    SettingsData settings{};
    setDefaultFields(settings);
    settings.keys.push_back(defaultMorphKey());
    return settings;
}

} // namespace tintaro
