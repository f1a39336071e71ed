// Whole settings between plain values and a live record, envelopes
// included: what preset Load and Save need. Declared here so that the panel
// reaches it from the ground floor; defined with the presets in persist/.
#pragma once

#include "core/instance.h"
#include "core/settings_model.h"

namespace tintaro {

// Makes record hold settings, all or nothing: new keys and envelopes are made
// first and take the place of the old ones, which are released, only when
// all could be had. Every value is kept as given, version becomes 210 and
// slot descriptors are untouched; each envelope key goes to the service's
// addKey, whatever it answers. false, record unchanged, when settings has
// no key or more than 1024, or memory or an envelope cannot be had.
bool applySettings(const SettingsData &settings, ShaderInstance &record);

// Every persisted field of record, envelopes included.
SettingsData captureSettings(const ShaderInstance &record);

} // namespace tintaro
