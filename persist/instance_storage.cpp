/*
 * Creates, copies and frees the heap keys and service envelopes that a settings record holds.
 * duplicateSettings builds a complete second set first, then frees the target's old set and
 * installs the new one, so the two records end up sharing no key or envelope.
 */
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

// Clears the caller's own variable through the reference, so destroying the same handle again does
// nothing.
void destroyEnvelope(void *&envelope) {
    if (envelope != nullptr && services.envelopes != nullptr) services.envelopes->destroy(envelope);
    envelope = nullptr;
}

void destroyEnvelopes(EnvelopeHandles &handles) {
    for (void *&handle : handles)
        destroyEnvelope(handle);
}

// morphKeyCount keeps its value, so the caller must store new keys or a new count before the
// record is used again.
void releaseKeys(InstanceSettings &settings) {
    for (int i = 0; i < settings.morphKeyCount && i < maxMorphKeys; ++i) {
        delete settings.morphKeys[i];
        settings.morphKeys[i] = nullptr;
    }
}

void releaseStorage(InstanceSettings &settings) {
    releaseKeys(settings);
    forEachEnvelopeSlot([&](int slot) { destroyEnvelope(settings.envelopes[slot]); });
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
    complete = complete && forEachEnvelopeSlot([&](int slot) {
                   void *original = from.envelopes[slot].envelope;
                   envelopes[slot] = duplicateEnvelope(original);
                   // A null copy is right for an empty slot and a failure only for a filled one.
                   return original == nullptr || envelopes[slot] != nullptr;
               });
    if (!complete) {
        // Entries not reached are still null, and deleting null does nothing, so the whole array
        // can be walked.
        for (MorphKey *key : keys)
            delete key;
        destroyEnvelopes(envelopes);
        return false;
    }
    releaseStorage(to);
    // This brings over from's pointers too; the steps below must replace them, or both records
    // would free the same objects.
    to = from;
    for (int i = 0; i < maxMorphKeys; ++i)
        to.morphKeys[i] = keys[i];
    forEachEnvelopeSlot([&](int slot) { to.envelopes[slot].envelope = envelopes[slot]; });
    return true;
}

} // namespace tintaro
