// Ownership: commitSettings takes over the envelope handles it is given; the
// record keeps the new keys it makes and releases the keys and envelopes it
// held only once nothing can fail any more.
#include "persist/instance_commit.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/instance.h"
#include "core/services.h"

namespace tintaro {

namespace {

// linkRole .. edgeThreshold and blendedKey, between a record and plain
// settings: both name these fields alike.
template <class From, class To> void copyFixedFields(const From &from, To &to) {
    to.linkRole = from.linkRole;
    std::memcpy(to.sourceChannel, from.sourceChannel, sizeof to.sourceChannel);
    std::memcpy(to.compositeMode, from.compositeMode, sizeof to.compositeMode);
    std::memcpy(to.textureOpacity, from.textureOpacity, sizeof to.textureOpacity);
    std::memcpy(to.edgeInvert, from.edgeInvert, sizeof to.edgeInvert);
    std::memcpy(to.edgeOpacity, from.edgeOpacity, sizeof to.edgeOpacity);
    std::memcpy(to.edgeThreshold, from.edgeThreshold, sizeof to.edgeThreshold);
    to.blendedKey = from.blendedKey;
}

void writeFixedFields(const SettingsData &settings, ShaderInstance &record) {
    copyFixedFields(settings, record);
    record.version = currentVersion;
}

// New heap copies of settings' keys in keys[0 .. n - 1]; false, nothing kept, when one fails.
bool makeKeys(const SettingsData &settings, MorphKey **keys) {
    for (std::size_t i = 0; i < settings.keys.size(); ++i) {
        keys[i] = new (std::nothrow) MorphKey(settings.keys[i]);
        if (keys[i] != nullptr) continue;
        while (i > 0)
            delete keys[--i];
        return false;
    }
    return true;
}

} // namespace

bool commitSettings(const SettingsData &settings, EnvelopeHandles &envelopes,
                    ShaderInstance &record) {
    MorphKey *keys[maxMorphKeys] = {};
    const std::size_t count = settings.keys.size();
    if (count < 1 || count > maxMorphKeys || !makeKeys(settings, keys)) {
        destroyEnvelopes(envelopes);
        return false;
    }
    releaseKeys(record);
    std::copy_n(keys, count, record.morphKeys);
    record.morphKeyCount = static_cast<int32_t>(count);
    record.dynamicMorph = settings.dynamicMorph;
    writeFixedFields(settings, record);
    for (int slot = 0; slot < envelopeSlotCount; ++slot) {
        EnvelopeSlot &target = envelopeSlot(record, slot);
        destroyEnvelope(target);
        target.envelope = envelopes[slot];
        envelopes[slot] = nullptr;
    }
    return true;
}

void commitLegacySettings(const SettingsData &settings, ShaderInstance &record) {
    writeFixedFields(settings, record);
    if (!settings.keys.empty()) *record.morphKeys[0] = settings.keys[0];
}

SettingsData captureFields(const ShaderInstance &record) {
    SettingsData settings{};
    settings.version = record.version;
    copyFixedFields(record, settings);
    settings.dynamicMorph = record.dynamicMorph;
    const int count = record.morphKeyCount < maxMorphKeys ? record.morphKeyCount : maxMorphKeys;
    for (int i = 0; i < count; ++i)
        settings.keys.push_back(*record.morphKeys[i]);
    return settings;
}

} // namespace tintaro
