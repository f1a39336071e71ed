// The panel's working copy of an instance. It owns duplicates of every key
// and envelope from the moment it is made, so nothing done to it reaches the
// instance before OK, and Cancel only has to release it.
#pragma once

#include "core/instance.h"

namespace tintaro::panel {

// A complete copy of instance with its own keys and envelopes, every slot
// pointing at its group's descriptor; null, nothing left allocated, when
// memory or an envelope cannot be had.
ShaderInstance *openWorkingCopy(const ShaderInstance &instance);

// OK: instance takes every field, key and envelope of work; what instance
// held before is released, and so is work's record.
void commitWorkingCopy(ShaderInstance *work, ShaderInstance &instance);

// Cancel: releases work with its keys and envelopes; the instance is not touched.
void discardWorkingCopy(ShaderInstance *work);

} // namespace tintaro::panel
