// create, destroy, copy, init, cleanup and flags.
//
// Ownership: every instance owns its morph keys and envelopes outright. copy
// gives the destination its own duplicates (new keys, envelopes made with the
// envelope service's create and copy), so releasing one record never touches
// another's storage.
#include <new>

#include "core/envelope_handles.h"
#include "core/instance.h"
#include "core/operations.h"
#include "core/services.h"

namespace tintaro {

namespace {

ShaderInstance &record(void *instance) { return *static_cast<ShaderInstance *>(instance); }

} // namespace

void *create() noexcept {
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

void destroy(void *instance) noexcept {
    if (instance == nullptr) return;
    ShaderInstance &self = record(instance);
    releaseStorage(self);
    delete &self;
}

int32_t copy(void *source, void *destination) noexcept {
    if (source == destination) return 0;
    return duplicateRecord(record(source), record(destination)) ? 0 : 1;
}

int32_t init(void *instance) noexcept {
    ShaderInstance &self = record(instance);
    const RenderMemoryService *memory = services.renderMemory;
    if (memory == nullptr) return 0;
    void *block = memory->find(sharedBlockName);
    if (block == nullptr) block = memory->create(sharedBlockName, sizeof(SharedSourceBlock));
    self.sharedBlock = static_cast<SharedSourceBlock *>(block);
    return 0;
}

void cleanup(void * /*instance*/) noexcept {}

uint32_t flags(void *instance) noexcept {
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
