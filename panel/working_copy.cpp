#include "panel/working_copy.h"

#include <cstring>
#include <new>

#include "core/descriptors.h"
#include "core/envelope_handles.h"

namespace tintaro::panel {

namespace {

void releaseStorage(ShaderInstance &record) {
    releaseKeys(record);
    for (int e = 0; e < envelopeSlotCount; ++e)
        destroyEnvelope(envelopeSlot(record, e));
}

} // namespace

ShaderInstance *openWorkingCopy(const ShaderInstance &instance) {
    auto *work = new (std::nothrow) ShaderInstance;
    if (work == nullptr) return nullptr;
    std::memcpy(static_cast<void *>(work), &instance, sizeof(ShaderInstance));
    // Nothing of the instance's storage is referenced until it is duplicated.
    const int keyCount = work->morphKeyCount;
    work->morphKeyCount = 0;
    std::memset(work->morphKeys, 0, sizeof work->morphKeys);
    for (int e = 0; e < envelopeSlotCount; ++e)
        envelopeSlot(*work, e).envelope = nullptr;

    bool complete = true;
    for (int i = 0; i < keyCount && complete; ++i) {
        work->morphKeys[i] = new (std::nothrow) MorphKey(*instance.morphKeys[i]);
        complete = work->morphKeys[i] != nullptr;
        if (complete) work->morphKeyCount = i + 1;
    }
    for (int e = 0; e < envelopeSlotCount && complete; ++e) {
        void *original = envelopeSlot(instance, e).envelope;
        envelopeSlot(*work, e).envelope = duplicateEnvelope(original);
        complete = original == nullptr || envelopeSlot(*work, e).envelope != nullptr;
    }
    if (!complete) {
        discardWorkingCopy(work);
        return nullptr;
    }
    for (int e = 0; e < envelopeSlotCount; ++e)
        envelopeSlot(*work, e).descriptor = &groupDescriptor(envelopeSlotGroup(e));
    return work;
}

void commitWorkingCopy(ShaderInstance *work, ShaderInstance &instance) {
    // The working copy references none of the instance's own storage.
    releaseStorage(instance);
    std::memcpy(static_cast<void *>(&instance), work, sizeof(ShaderInstance));
    delete work;
}

void discardWorkingCopy(ShaderInstance *work) {
    if (work == nullptr) return;
    releaseStorage(*work);
    delete work;
}

} // namespace tintaro::panel
