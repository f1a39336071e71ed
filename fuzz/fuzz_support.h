// What the fuzz targets share: a record to load over, and checks that end
// the run (abort) when the record breaks an invariant or storage leaks.
#pragma once

#include <cstddef>

#include "core/instance.h"
#include "core/settings_model.h"

namespace tintaro::fuzz {

// Reports what and aborts.
[[noreturn]] void fail(const char *what);
// Aborts with what when condition does not hold.
inline void require(bool condition, const char *what) {
    if (!condition) fail(what);
}

// Settings of two keys and envelopes in slots 1 and 18, so that a load over
// them has keys and envelopes to replace or keep.
const SettingsData &occupiedSettings();

// The module's services set to the stand-in host's.
void useHostServices();

// Aborts unless record keeps every invariant of a live instance: version 210,
// 1..1024 keys all present, each value in its range.
void requireInvariants(const ShaderInstance &record);

// The number of envelopes alive in the host's envelope service.
std::size_t liveEnvelopes();

} // namespace tintaro::fuzz
