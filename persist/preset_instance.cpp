#include "persist/preset_instance.h"

#include <unordered_set>

#include "core/services.h"
#include "persist/instance_commit.h"
#include "persist/key_record.h"

namespace tintaro {

namespace {

EnvelopeRecord &envelopeRecord(void *envelope) { return *static_cast<EnvelopeRecord *>(envelope); }

// A new envelope holding data, or null.
void *makeEnvelope(const format::EnvelopeData &data) {
    const EnvelopeService *envelopes = services.envelopes;
    if (envelopes == nullptr) return nullptr;
    int32_t word = 0;
    void *envelope = envelopes->create(&word);
    if (envelope == nullptr || readPresetEnvelope(envelope, data)) return envelope;
    envelopes->destroy(envelope);
    return nullptr;
}

} // namespace

bool readPresetEnvelope(void *envelope, const format::EnvelopeData &data) {
    EnvelopeRecord &target = envelopeRecord(envelope);
    target.envWord1 = data.envWord1;
    target.envWord2 = data.envWord2;
    target.envWord3 = data.envWord3;
    for (const format::EnvelopeKeyData &stored : data.keys) {
        KeyRecord *key = format::newKeyRecord(stored);
        if (key == nullptr) return false;
        if (services.envelopes->addKey(envelope, key) != 0) return false;
    }
    return true;
}

format::EnvelopeData writePresetEnvelope(const void *envelope) {
    const auto &source = *static_cast<const EnvelopeRecord *>(envelope);
    format::EnvelopeData data{source.envWord1, source.envWord2, source.envWord3, {}};
    std::unordered_set<const KeyRecord *> seen;
    const KeyRecord *key = source.firstKey;
    for (int32_t i = 0; i < source.keyCount && key != nullptr; ++i, key = key->next) {
        if (!seen.insert(key).second) break;
        data.keys.push_back({key->keyWord1, key->keyReal1, key->keyReal2, key->keyReal3,
                             key->keyReal4, key->keyWord2});
    }
    return data;
}

bool applySettings(const format::SettingsData &settings, ShaderInstance &record) {
    if (settings.keys.empty() || settings.keys.size() > maxMorphKeys) return false;
    EnvelopeHandles handles{};
    for (int slot = 0; slot < envelopeSlotCount; ++slot) {
        if (!settings.envelopes[slot].has_value()) continue;
        handles[slot] = makeEnvelope(*settings.envelopes[slot]);
        if (handles[slot] == nullptr) {
            destroyHandles(handles);
            return false;
        }
    }
    return commitSettings(settings, handles, record);
}

format::SettingsData captureSettings(const ShaderInstance &record) {
    format::SettingsData settings = captureFields(record);
    for (int slot = 0; slot < envelopeSlotCount; ++slot) {
        const void *envelope = envelopeSlot(record, slot).envelope;
        if (envelope != nullptr) settings.envelopes[slot] = writePresetEnvelope(envelope);
    }
    return settings;
}

} // namespace tintaro
