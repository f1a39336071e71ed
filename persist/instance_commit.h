// Moving settings between plain values and a live instance, all or nothing.
#pragma once

#include "core/instance_settings.h"
#include "core/settings_model.h"
#include "persist/instance_storage.h"

namespace tintaro {

// Makes record hold settings, every value exactly as given (rendering copes
// with any stored byte), with envelopes as its slots' envelopes.
// settings.envelopes is not read. New keys are made first: when one cannot be had, or settings has
// no key or more than 1024, the envelopes are destroyed, record is left as it was and the result is
// false. On success the record's old keys and envelopes are released, version is 210 and the slot
// descriptors are untouched. Either way envelopes ends up all null: its handles belong to record or
// are gone.
bool commitSettings(const SettingsData &settings, EnvelopeHandles &envelopes,
                    InstanceSettings &record);

// Takes the fixed settings (linkRole .. edgeThreshold and blendedKey) of
// settings as they are, and copies its keys[0] into record's key 0;
// key count, dynamicMorph, other keys and envelopes stay. version becomes 210.
void commitLegacySettings(const SettingsData &settings, InstanceSettings &record);

// Every persisted field of record except the envelopes, which are left empty.
SettingsData captureFields(const InstanceSettings &record);

} // namespace tintaro
