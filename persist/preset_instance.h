// Presets to and from a live record: envelopes through the envelope service.
#pragma once

#include "core/settings.h"
#include "persist/settings_data.h"

namespace tintaro {

// Fills envelope, new and without keys, from a stored envelope record: the
// three words go into its EnvelopeRecord, then each key into a record made
// with calloc(1, keyRecordSize) and handed to the service's addKey, which
// owns it from then on. false when a key record cannot be had or addKey
// refuses; the envelope then holds the keys added so far and the caller
// destroys it.
bool readPresetEnvelope(void *envelope, const format::EnvelopeData &data);

// The stored record of envelope: its three words and its keys, following
// firstKey and the next links from key to key. At most keyCount keys are
// taken, and the walk stops early at a null link or at a key already seen,
// so a broken chain gives the keys reachable before the break.
format::EnvelopeData writePresetEnvelope(const void *envelope);

// Makes record hold settings, all or nothing: new keys and envelopes are made
// first and take the place of the old ones, which are released, only when
// all could be had. Values are brought into range, version becomes 210 and
// slot descriptors are untouched. false, record unchanged, when settings has
// no key or more than 1024, or memory or an envelope cannot be had.
bool applySettings(const format::SettingsData &settings, ShaderInstance &record);

// Every persisted field of record, envelopes included.
format::SettingsData captureSettings(const ShaderInstance &record);

} // namespace tintaro
