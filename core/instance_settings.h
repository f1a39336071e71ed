// The settings as a live instance holds them: the saved fields, the morph
// keys on the heap and the envelope handles, with the switch that turns the
// shader off. Render reads them, persist/ loads, saves and duplicates them,
// and the panel edits a working copy of them; the module's record
// (module/instance.h) holds one beside render's state.
#pragma once

#include <array>
#include <cstdint>

#include "core/host_abi.h"
#include "core/settings_model.h"

namespace tintaro {

struct EnvelopeSlot {
    EnvelopeDescriptor *descriptor; // attached by the panel when it opens
    void *envelope;                 // host envelope handle; null: the static setting applies
};

// The 19 envelope slots in stored order (envelopeSlotIndex): the one
// sequence that every walk over the envelope entries goes through.
using EnvelopeSlots = std::array<EnvelopeSlot, envelopeSlotCount>;

struct InstanceSettings : SavedFields {
    int32_t morphKeyCount; // 1..maxMorphKeys
    MorphKey *morphKeys[maxMorphKeys];
    EnvelopeSlots envelopes;
    uint8_t disabled; // 1: the shader leaves every sample alone; not saved
};

// The slot of a group's channel; the morph group has one slot for all.
inline EnvelopeSlot &envelopeOf(InstanceSettings &settings, EnvelopeGroup group, int channel = 0) {
    return settings.envelopes[envelopeSlotIndex(group, channel)];
}
inline const EnvelopeSlot &envelopeOf(const InstanceSettings &settings, EnvelopeGroup group,
                                      int channel = 0) {
    return settings.envelopes[envelopeSlotIndex(group, channel)];
}

} // namespace tintaro
