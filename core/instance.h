// Storage helpers shared by the lifecycle, persistence and the panel.
#pragma once

#include "core/settings.h"

namespace tintaro {

// Releases keys 0 .. morphKeyCount - 1 and nulls their entries.
void releaseKeys(ShaderInstance &instance);
// Destroys the slot's envelope, if any, through the envelope service and empties the slot.
void destroyEnvelope(EnvelopeSlot &slot);
// A new envelope equal to source, or null (also for a null source).
void *duplicateEnvelope(void *source);

} // namespace tintaro
