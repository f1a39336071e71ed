#include "panel/working_copy.h"

#include <new>

#include "panel/envelope_descriptors.h"
#include "persist/instance_storage.h"

namespace tintaro::panel {

InstanceSettings *openWorkingCopy(const InstanceSettings &settings) {
    // Value-initialised, so that it holds no storage to release.
    auto *work = new (std::nothrow) InstanceSettings{};
    if (work == nullptr) return nullptr;
    if (!duplicateSettings(settings, *work)) {
        delete work;
        return nullptr;
    }
    forEachEnvelopeSlot([work](int slot) {
        work->envelopes[slot].descriptor = &groupDescriptor(envelopeSlotGroup(slot));
    });
    return work;
}

void commitWorkingCopy(InstanceSettings *work, InstanceSettings &settings) {
    // The working copy references none of the instance's own storage.
    releaseStorage(settings);
    settings = *work;
    delete work;
}

void discardWorkingCopy(InstanceSettings *work) {
    if (work == nullptr) return;
    releaseStorage(*work);
    delete work;
}

} // namespace tintaro::panel
