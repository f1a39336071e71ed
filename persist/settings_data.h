// Every persisted field of one instance as plain values: what the scene data
// block and preset files carry, independent of the host and of live records.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/settings.h"

namespace tintaro::format {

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

// Every persisted field of an instance, in stored order. keys.size() is the
// morph key count; an envelope slot without a value is empty.
struct SettingsData {
    int32_t version;
    uint8_t linkRole;
    uint8_t sourceChannel[channelCount];
    uint8_t compositeMode[channelCount];
    int32_t textureOpacity[channelCount];
    int32_t edgeInvert[channelCount];
    int32_t edgeOpacity[channelCount];
    double edgeThreshold[channelCount];
    MorphKey blendedKey;
    int32_t dynamicMorph;
    std::vector<MorphKey> keys;
    std::array<std::optional<EnvelopeData>, envelopeSlotCount> envelopes;
};

// The settings a new instance holds: one default key, no envelope, a zeroed blendedKey.
SettingsData defaultSettings();
// Key 0 of a new instance: on every spectrum points at 100, 80, .. 0, all
// inactive; spectrum 0 runs from blue at 0 to red at 100.
MorphKey defaultMorphKey();

} // namespace tintaro::format
