// Brings stored values into the ranges a live instance keeps, keeping what
// each value means to rendering wherever it has a meaning.
#pragma once

#include "core/settings_model.h"

namespace tintaro::format {

// Positions above 100 become 100; active flags other than 1 become 0 (only 1
// counts as active).
void normaliseKey(MorphKey &key);

// Every field of settings in range, every key and blendedKey included:
//   linkRole above 1          -> Slave (any non-zero role renders as a slave)
//   sourceChannel above 5     -> the channel's own index (the default)
//   compositeMode above 12    -> Normal
//   edgeInvert other than 1   -> 0 (only 1 inverts)
//   dynamicMorph non-zero     -> 1 (any non-zero value morphs dynamically)
// Opacities, thresholds, the version and envelopes are left as they are.
void normaliseSettings(SettingsData &settings);

} // namespace tintaro::format
