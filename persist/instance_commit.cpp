// Ownership: commitSettings takes over the envelope handles it is given; the
// record keeps the new keys it makes and releases the keys and envelopes it
// held only once nothing can fail any more.
#include "persist/instance_commit.h"

#include <new>

namespace tintaro {

namespace {

// Every saved field of settings except dynamicMorph, which a legacy block
// does not hold; version becomes 210.
void writeFixedFields(const SettingsData &settings, InstanceSettings &record) {
    const int32_t dynamicMorph = record.dynamicMorph;
    static_cast<SavedFields &>(record) = settings;
    record.dynamicMorph = dynamicMorph;
    record.version = currentVersion;
}

// New heap copies of settings' first count keys in keys[0 .. count - 1]; false,
// nothing kept, when one fails.
bool makeKeys(const SettingsData &settings, std::size_t count, MorphKey **keys) {
    for (std::size_t i = 0; i < count; ++i) {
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
                    InstanceSettings &record) {
    MorphKey *keys[maxMorphKeys] = {};
    const std::size_t count = settings.keys.size();
    if (count < 1 || count > maxMorphKeys || !makeKeys(settings, count, keys)) {
        destroyEnvelopes(envelopes);
        return false;
    }
    releaseKeys(record);
    for (std::size_t i = 0; i < count; ++i)
        record.morphKeys[i] = keys[i];
    record.morphKeyCount = static_cast<int32_t>(count);
    writeFixedFields(settings, record);
    record.dynamicMorph = settings.dynamicMorph;
    forEachEnvelopeSlot([&](int slot) {
        EnvelopeSlot &target = record.envelopes[slot];
        destroyEnvelope(target);
        target.envelope = envelopes[slot];
        envelopes[slot] = nullptr;
    });
    return true;
}

void commitLegacySettings(const SettingsData &settings, InstanceSettings &record) {
    writeFixedFields(settings, record);
    if (!settings.keys.empty()) *record.morphKeys[0] = settings.keys[0];
}

SettingsData captureFields(const InstanceSettings &record) {
    SettingsData settings{};
    static_cast<SavedFields &>(settings) = record;
    const int count = record.morphKeyCount < maxMorphKeys ? record.morphKeyCount : maxMorphKeys;
    for (int i = 0; i < count; ++i)
        settings.keys.push_back(*record.morphKeys[i]);
    return settings;
}

} // namespace tintaro
