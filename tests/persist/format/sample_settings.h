// Settings with a distinct value in every field, for round trips and damage tables.
#pragma once

#include <cstdint>
#include <vector>

#include "core/settings_model.h"

namespace tintaro::testing {

// A key whose bytes follow a pattern picked by seed; positions stay in 0..100
// and active flags in 0..1, so the key is unchanged by normalisation.
MorphKey patternKey(int seed);

// An envelope of keyCount keys with distinct field values.
EnvelopeData sampleEnvelope(int keyCount, int seed);

// keyCount keys, every field off its default but in range, and envelopes of
// 0, 1 and 3 keys in the slots listed.
SettingsData sampleSettings(int keyCount, const std::vector<int> &envelopeSlots);

} // namespace tintaro::testing
