// The panel's working copy of an instance's settings. It owns duplicates of
// every key and envelope from the moment it is made, so nothing done to it
// reaches the instance before OK, and Cancel only has to release it.
#pragma once

#include "core/instance_settings.h"

namespace tintaro::panel {

// A complete copy of settings with its own keys and envelopes, every slot
// pointing at its group's descriptor; null, nothing left allocated, when
// memory or an envelope cannot be had.
InstanceSettings *openWorkingCopy(const InstanceSettings &settings);

// OK: settings takes every field, key and envelope of work; what settings
// held before is released, and so is work itself.
void commitWorkingCopy(InstanceSettings *work, InstanceSettings &settings);

// Cancel: releases work with its keys and envelopes; the settings are not touched.
void discardWorkingCopy(InstanceSettings *work);

} // namespace tintaro::panel
