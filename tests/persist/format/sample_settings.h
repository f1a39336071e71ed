// Settings with a distinct value in every field, for round trips and damage tables.
#pragma once

#include <cstdint>
#include <vector>

#include "core/settings_model.h"

namespace tintaro::test {

// A key whose bytes follow a pattern picked by seed; positions stay in 0..100
// and active flags in 0..1, as the panel would leave them.
MorphKey patternKey(int seed);

// An envelope of keyCount keys with distinct field values.
EnvelopeData sampleEnvelope(int keyCount, int seed);

// keyCount keys, every field off its default but in range, and envelopes of
// 0, 1 and 3 keys in the slots listed.
SettingsData sampleSettings(int keyCount, const std::vector<int> &envelopeSlots);

// Values no panel writes but foreign or damaged data may hold, one field
// (or one kind of flag) per case, the last case all of them at once. Loads
// keep them, so each must come back from load and save byte for byte.
struct OddValues {
    const char *what;
    void (*apply)(SettingsData &settings);
};
const std::vector<OddValues> &oddValueCases();
// sampleSettings(3, envelopeSlots) with version 210 and the odd values of c.
SettingsData oddSettings(const OddValues &c, const std::vector<int> &envelopeSlots);

} // namespace tintaro::test
