#include "panel/envelope_buttons.h"

#include "core/services.h"
#include "panel/panel_state.h"
#include "panel/sync.h"
#include "persist/instance_storage.h"

namespace tintaro::panel {

namespace {

// Runs the editor on the slot: a new envelope for an empty slot, a backup
// of an existing one so that the editor's restore result can undo it.
void editSlot(PanelControl *button, EnvelopeSlot &slot) {
    const EnvelopeService *envelopes = services.envelopes;
    void *backup = nullptr;
    if (slot.envelope != nullptr) {
        backup = duplicateEnvelope(slot.envelope);
    } else {
        slot.envelope = newEnvelope();
    }
    // An envelope that cannot be made leaves the slot empty and the editor closed.
    if (slot.envelope != nullptr) {
        const int32_t result = envelopes->edit(slot.envelope, slot.descriptor);
        if (result == envelopeEditRemove) {
            destroyEnvelope(slot);
        } else if (result == envelopeEditRestore && backup != nullptr) {
            envelopes->copy(backup, slot.envelope);
        }
    }
    destroyEnvelope(backup);
    showEnvelopeButton(button, slot);
}

} // namespace

void onEnvelopeButton(PanelControl *control, EnvelopeSlot *slots) {
    editSlot(control, slots[currentChannel()]);
}

void onMorphEnvelopeButton(PanelControl *control, EnvelopeSlot *slot) { editSlot(control, *slot); }

} // namespace tintaro::panel
