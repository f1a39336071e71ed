// Making, duplicating and destroying host envelopes: the one place the
// module does so, for the lifecycle, loads, preset loads and the panel.
// Without an envelope service nothing can be made, and a handle that
// cannot be destroyed is forgotten.
#pragma once

#include <array>

#include "core/instance.h"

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

// Releases the record's keys and destroys its envelopes, nulling both.
void releaseStorage(ShaderInstance &record);

// to takes every field of from with its own duplicates of from's keys and
// envelopes; what to held is released. All or nothing: false, to as it was
// and nothing left allocated, when memory or an envelope cannot be had.
bool duplicateRecord(const ShaderInstance &from, ShaderInstance &to);

} // namespace tintaro
