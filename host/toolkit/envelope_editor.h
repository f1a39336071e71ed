// The host's interactive envelope editor, built on the toolkit.
//
// A modal panel titled with the descriptor's title: a graph of the curve
// over time with the keys as handles (click selects, drag moves, a double
// click on empty ground adds a key, Delete or the Delete Key button removes
// the selected key), fields for the selected key (time, value, shape,
// tension, continuity, bias) and for the whole envelope (behaviour before
// the first and after the last key). Bar buttons: OK, Cancel and Remove.
//
// The edits are made on a copy: OK gives them to the envelope and returns 1;
// Cancel returns envelopeEditRestore (0) and Remove envelopeEditRemove (-1),
// both leaving the envelope as it was (on Remove the caller destroys it).
#pragma once

#include <cstdint>

#include "core/host_abi.h"
#include "host/services/envelope_service.h"
#include "host/toolkit/envelope_draft.h"
#include "host/toolkit/modal.h"

namespace tintaro::host::toolkit {

inline constexpr int32_t envelopeEditOk = envelopeEditKeep;

// The editor of envelope as a modal panel titled with the descriptor's title,
// made through services and shown by modal.
int32_t editEnvelope(PanelServices &services, Modal &modal, void *envelope,
                     EnvelopeDescriptor *descriptor);

} // namespace tintaro::host::toolkit
