// The "E" buttons and Morph Envelope: creating, editing and removing the
// working copy's envelopes in the host's envelope editor.
#pragma once

#include "core/instance_settings.h"
#include "core/panel_abi.h"

namespace tintaro::panel {

// slots: the button's six slots of the working copy; edits the shown channel's.
void onEnvelopeButton(PanelControl *control, EnvelopeSlot *slots);
void onMorphEnvelopeButton(PanelControl *control, EnvelopeSlot *slot);

} // namespace tintaro::panel
