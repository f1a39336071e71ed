// create, destroy, copy, init, cleanup and flags.
//
// Ownership: every instance owns its morph keys and envelopes outright. copy
// gives the destination its own duplicates (new keys, envelopes made with the
// envelope service's create and copy), so releasing one record never touches
// another's storage.
#include <cstring>
#include <new>

#include "core/envelope_handles.h"
#include "core/instance.h"
#include "core/operations.h"
#include "core/services.h"

namespace tintaro {

namespace {

ShaderInstance &record(void *instance) { return *static_cast<ShaderInstance *>(instance); }

} // namespace

void *create() {
    auto *instance = new (std::nothrow) ShaderInstance{};
    if (instance == nullptr) return nullptr;
    auto *key = new (std::nothrow) MorphKey(defaultMorphKey());
    if (key == nullptr) {
        delete instance;
        return nullptr;
    }
    setDefaultFields(*instance);
    instance->morphKeys[0] = key;
    instance->morphKeyCount = 1;
    // Value-initialisation left the slots empty, channelInUse 0, disabled 0,
    // sharedBlock null and the derived fields zero.
    return instance;
}

void destroy(void *instance) {
    if (instance == nullptr) return;
    ShaderInstance &self = record(instance);
    releaseKeys(self);
    for (int e = 0; e < envelopeSlotCount; ++e)
        destroyEnvelope(envelopeSlot(self, e));
    delete &self;
}

int32_t copy(void *source, void *destination) {
    if (source == destination) return 0;
    const ShaderInstance &from = record(source);
    ShaderInstance &to = record(destination);

    // Make every duplicate first, so that a failure leaves the destination as it was.
    MorphKey *keys[maxMorphKeys] = {};
    void *envelopes[envelopeSlotCount] = {};
    bool complete = true;
    for (int i = 0; i < from.morphKeyCount && complete; ++i) {
        keys[i] = new (std::nothrow) MorphKey(*from.morphKeys[i]);
        complete = keys[i] != nullptr;
    }
    for (int e = 0; e < envelopeSlotCount && complete; ++e) {
        void *original = envelopeSlot(from, e).envelope;
        envelopes[e] = duplicateEnvelope(original);
        complete = original == nullptr || envelopes[e] != nullptr;
    }
    if (!complete) {
        for (MorphKey *key : keys)
            delete key;
        for (void *&envelope : envelopes)
            destroyEnvelope(envelope);
        return 1;
    }

    releaseKeys(to);
    for (int e = 0; e < envelopeSlotCount; ++e)
        destroyEnvelope(envelopeSlot(to, e));
    std::memcpy(static_cast<void *>(&to), &from, sizeof(ShaderInstance));
    std::memcpy(to.morphKeys, keys, sizeof keys);
    for (int e = 0; e < envelopeSlotCount; ++e)
        envelopeSlot(to, e).envelope = envelopes[e];
    return 0;
}

int32_t init(void *instance) {
    ShaderInstance &self = record(instance);
    const RenderMemoryService *memory = services.renderMemory;
    if (memory == nullptr) return 0;
    void *block = memory->find(sharedBlockName);
    if (block == nullptr) block = memory->create(sharedBlockName, sizeof(SharedSourceBlock));
    self.sharedBlock = static_cast<SharedSourceBlock *>(block);
    return 0;
}

void cleanup(void * /*instance*/) {}

uint32_t flags(void *instance) {
    ShaderInstance &self = record(instance);
    if (self.disabled == 1) return 0;
    const MorphKey &key = *self.morphKeys[0];
    uint32_t bits = 1;
    for (int i = 0; i < channelCount; ++i) {
        uint8_t inUse = 0;
        for (int j = 0; j < pointCount; ++j)
            inUse |= key.active[i][j] == 1 ? 1 : 0;
        self.channelInUse[i] = inUse;
        if (inUse) bits |= 1u << (i + 1);
    }
    return bits;
}

} // namespace tintaro
