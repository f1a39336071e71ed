/*
 * Moves settings between plain values and an instance's live record. On load, applySettings builds
 * each stored envelope through makeEnvelope into a local handle array and passes it to
 * commitSettings only once complete, so a failure while building touches nothing live. On capture,
 * captureFields supplies the other fields and each envelope's linked keys are copied out as
 * values, so the result does not depend on the envelopes afterwards.
 */
#include "persist/preset_instance.h"

#include <unordered_set>

#include "core/services.h"
#include "persist/format/key_record.h"
#include "persist/instance_commit.h"
#include "persist/instance_storage.h"

namespace tintaro {

namespace {

EnvelopeRecord &envelopeRecord(void *envelope) { return *static_cast<EnvelopeRecord *>(envelope); }

// A new envelope holding data, or null.
void *makeEnvelope(const EnvelopeData &data) {
    void *envelope = newEnvelope();
    // A null handle leaves by the same return before anything is written through it; an envelope
    // that got only part of its keys is destroyed below.
    if (envelope == nullptr || readPresetEnvelope(envelope, data)) return envelope;
    destroyEnvelope(envelope);
    return nullptr;
}

} // namespace

bool readPresetEnvelope(void *envelope, const EnvelopeData &data) {
    EnvelopeRecord &target = envelopeRecord(envelope);
    target.envWord1 = data.envWord1;
    target.envWord2 = data.envWord2;
    target.envWord3 = data.envWord3;
    for (const EnvelopeKeyData &stored : data.keys) {
        KeyRecord *key = format::newKeyRecord(stored);
        if (key == nullptr) return false;
        // The result has no agreed meaning: a key the service turns down is
        // its own affair, and the rest of the preset still loads.
        services.envelopes->addKey(envelope, key);
    }
    return true;
}

EnvelopeData writePresetEnvelope(const void *envelope) {
    const auto &source = *static_cast<const EnvelopeRecord *>(envelope);
    EnvelopeData data{source.envWord1, source.envWord2, source.envWord3, {}};
    std::unordered_set<const KeyRecord *> seen;
    const KeyRecord *key = source.firstKey;
    for (int32_t i = 0; i < source.keyCount && key != nullptr; ++i, key = key->next) {
        // The chain may loop within keyCount: A, B, A with a count of 5 stores A and B.
        if (!seen.insert(key).second) break;
        data.keys.push_back({key->keyWord1, key->keyReal1, key->keyReal2, key->keyReal3,
                             key->keyReal4, key->keyWord2});
    }
    return data;
}

bool applySettings(const SettingsData &settings, InstanceSettings &record) {
    // channelFlags dereferences morphKeys[0] without a test, so settings without a key must not
    // get through.
    if (settings.keys.empty() || settings.keys.size() > maxMorphKeys) return false;
    EnvelopeHandles handles{};
    const bool complete = forEachEnvelopeSlot([&](int slot) {
        if (!settings.envelopes[slot].has_value()) return true;
        handles[slot] = makeEnvelope(*settings.envelopes[slot]);
        return handles[slot] != nullptr;
    });
    if (!complete) {
        // Handles start out null, so the whole array can be passed whichever slot failed.
        destroyEnvelopes(handles);
        return false;
    }
    return commitSettings(settings, handles, record);
}

SettingsData captureSettings(const InstanceSettings &record) {
    SettingsData settings = captureFields(record);
    forEachEnvelopeSlot([&](int slot) {
        const void *envelope = record.envelopes[slot].envelope;
        if (envelope != nullptr) settings.envelopes[slot] = writePresetEnvelope(envelope);
    });
    return settings;
}

} // namespace tintaro
