// create, destroy, copy, init, cleanup and flags.
//
// Ownership: every instance owns its morph keys and envelopes outright. copy
// gives the destination its own duplicates (new keys, envelopes made with the
// envelope service's create and copy), so releasing one record never touches
// another's storage.
#include "core/lifecycle.h"

#include <cstring>
#include <new>

#include "core/instance.h"
#include "core/services.h"
#include "core/settings.h"
#include "persist/settings_data.h"

namespace tintaro {

namespace {

ShaderInstance &record(void *instance) { return *static_cast<ShaderInstance *>(instance); }

} // namespace

void *create() {
    auto *instance = new (std::nothrow) ShaderInstance{};
    if (instance == nullptr) return nullptr;
    // Key 0: blue at source 0 rising to red at 255 on the Color channel, every other spectrum
    // empty.
    auto *key = new (std::nothrow) MorphKey(format::defaultMorphKey());
    if (key == nullptr) {
        delete instance;
        return nullptr;
    }
    instance->morphKeys[0] = key;
    instance->version = currentVersion;
    instance->linkRole = roleMaster;
    for (int i = 0; i < channelCount; ++i) {
        instance->sourceChannel[i] = static_cast<uint8_t>(i);
        instance->compositeMode[i] = modeNormal;
        instance->textureOpacity[i] = 100;
        instance->edgeInvert[i] = 0;
        instance->edgeOpacity[i] = 100;
        instance->edgeThreshold[i] = 1.0;
    }
    instance->morphKeyCount = 1;
    instance->dynamicMorph = 1;
    // Value-initialisation left the slots empty, channelInUse 0, disabled 0,
    // sharedBlock null and the derived fields zero.
    return instance;
}

void releaseKeys(ShaderInstance &instance) {
    for (int i = 0; i < instance.morphKeyCount && i < maxMorphKeys; ++i) {
        delete instance.morphKeys[i];
        instance.morphKeys[i] = nullptr;
    }
}

void destroyEnvelope(EnvelopeSlot &slot) {
    if (slot.envelope != nullptr && services.envelopes != nullptr)
        services.envelopes->destroy(slot.envelope);
    slot.envelope = nullptr;
}

void destroy(void *instance) {
    if (instance == nullptr) return;
    ShaderInstance &self = record(instance);
    releaseKeys(self);
    for (int e = 0; e < envelopeSlotCount; ++e)
        destroyEnvelope(envelopeSlot(self, e));
    delete &self;
}

void *duplicateEnvelope(void *source) {
    if (source == nullptr) return nullptr;
    int32_t word = 0;
    void *envelope = services.envelopes->create(&word);
    if (envelope != nullptr) services.envelopes->copy(source, envelope);
    return envelope;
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
        for (void *envelope : envelopes)
            if (envelope != nullptr) services.envelopes->destroy(envelope);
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
