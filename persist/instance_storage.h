// The storage an instance's settings own: morph keys on the heap and host
// envelopes. The one place the module makes, duplicates and destroys
// envelopes, for the lifecycle, loads, preset loads and the panel. Without
// an envelope service nothing can be made, and a handle that cannot be
// destroyed is forgotten.
#pragma once

#include <array>

#include "core/instance_settings.h"

namespace tintaro {

// One envelope handle per slot in stored order; null for an empty slot.
using EnvelopeHandles = std::array<void *, envelopeSlotCount>;

// A new envelope, or null.
void *newEnvelope();
// A new envelope equal to source, or null (also for a null source).
void *duplicateEnvelope(void *source);
// Destroys the envelope, if any, and nulls the handle.
void destroyEnvelope(void *&envelope);
// Destroys the slot's envelope, if any, and empties the slot.
inline void destroyEnvelope(EnvelopeSlot &slot) { destroyEnvelope(slot.envelope); }
// Destroys every handle and nulls it.
void destroyEnvelopes(EnvelopeHandles &handles);

// Releases keys 0 .. morphKeyCount - 1 and nulls their entries.
void releaseKeys(InstanceSettings &settings);
// Releases the keys and destroys the envelopes, nulling both.
void releaseStorage(InstanceSettings &settings);

// to takes every field of from with its own duplicates of from's keys and
// envelopes; what to held is released. All or nothing: false, to as it was
// and nothing left allocated, when memory or an envelope cannot be had.
bool duplicateSettings(const InstanceSettings &from, InstanceSettings &to);

} // namespace tintaro
