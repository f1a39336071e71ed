#include "persist/instance_storage.h"

#include <algorithm>
#include <new>

#include "core/services.h"

namespace tintaro {

void *newEnvelope() {
    if (services.envelopes == nullptr) return nullptr;
    int32_t word = 0; // the service's own use; not read afterwards
    return services.envelopes->create(&word);
}

void *duplicateEnvelope(void *source) {
    if (source == nullptr) return nullptr;
    void *envelope = newEnvelope();
    if (envelope != nullptr) services.envelopes->copy(source, envelope);
    return envelope;
}

void destroyEnvelope(void *&envelope) {
    if (envelope != nullptr && services.envelopes != nullptr) services.envelopes->destroy(envelope);
    envelope = nullptr;
}

void destroyEnvelopes(EnvelopeHandles &handles) {
    for (void *&handle : handles)
        destroyEnvelope(handle);
}

void releaseKeys(InstanceSettings &settings) {
    for (int i = 0; i < settings.morphKeyCount && i < maxMorphKeys; ++i) {
        delete settings.morphKeys[i];
        settings.morphKeys[i] = nullptr;
    }
}

void releaseStorage(InstanceSettings &settings) {
    releaseKeys(settings);
    for (EnvelopeSlot &slot : settings.envelopes)
        destroyEnvelope(slot);
}

bool duplicateSettings(const InstanceSettings &from, InstanceSettings &to) {
    // Every duplicate is made first, so that a failure leaves to as it was.
    MorphKey *keys[maxMorphKeys] = {};
    EnvelopeHandles envelopes{};
    bool complete = true;
    for (int i = 0; i < from.morphKeyCount && complete; ++i) {
        keys[i] = new (std::nothrow) MorphKey(*from.morphKeys[i]);
        complete = keys[i] != nullptr;
    }
    for (int e = 0; e < envelopeSlotCount && complete; ++e) {
        void *original = from.envelopes[e].envelope;
        envelopes[e] = duplicateEnvelope(original);
        complete = original == nullptr || envelopes[e] != nullptr;
    }
    if (!complete) {
        for (MorphKey *key : keys)
            delete key;
        destroyEnvelopes(envelopes);
        return false;
    }
    releaseStorage(to);
    to = from;
    std::copy_n(keys, maxMorphKeys, to.morphKeys);
    for (int e = 0; e < envelopeSlotCount; ++e)
        to.envelopes[e].envelope = envelopes[e];
    return true;
}

} // namespace tintaro
