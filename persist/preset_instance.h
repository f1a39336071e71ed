// Presets to and from an instance's live settings: envelopes through the
// envelope service. What preset Load and Save in the panel use.
#pragma once

#include "core/instance_settings.h"
#include "core/settings_model.h"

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

// Makes record hold settings, all or nothing: new keys and envelopes are made
// first and take the place of the old ones, which are released, only when
// all could be had. Every value is kept as given, version becomes 210 and
// slot descriptors are untouched; each envelope key goes to the service's
// addKey, whatever it answers. false, record unchanged, when settings has
// no key or more than 1024, or memory or an envelope cannot be had.
bool applySettings(const SettingsData &settings, InstanceSettings &record);

// Every persisted field of record, envelopes included.
SettingsData captureSettings(const InstanceSettings &record);

} // namespace tintaro
