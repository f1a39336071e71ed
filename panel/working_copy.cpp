#include "panel/working_copy.h"

#include <cstring>
#include <new>

#include "core/descriptors.h"
#include "core/envelope_handles.h"

namespace tintaro::panel {

ShaderInstance *openWorkingCopy(const ShaderInstance &instance) {
    // Value-initialised, so that it holds no storage to release.
    auto *work = new (std::nothrow) ShaderInstance{};
    if (work == nullptr) return nullptr;
    if (!duplicateRecord(instance, *work)) {
        delete work;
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
