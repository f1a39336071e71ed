// Presets to and from a live record: envelopes through the envelope service.
#pragma once

#include "core/instance.h"
#include "core/settings_model.h"
#include "core/settings_transfer.h"

namespace tintaro {

// Fills envelope, new and without keys, from a stored envelope record: the
// three words go into its EnvelopeRecord, then each key into a record made
// with calloc(1, keyRecordSize) and handed to the service's addKey, which
// owns it from then on. addKey's result is not read: every key is handed
// over. false only when a key record cannot be had; the envelope then holds
// the keys added so far and the caller destroys it.
bool readPresetEnvelope(void *envelope, const EnvelopeData &data);

// The stored record of envelope: its three words and its keys, following
// firstKey and the next links from key to key. At most keyCount keys are
// taken, and the walk stops early at a null link or at a key already seen,
// so a broken chain gives the keys reachable before the break.
EnvelopeData writePresetEnvelope(const void *envelope);

} // namespace tintaro
