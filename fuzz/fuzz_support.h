// What the fuzz targets share: a record to load over, envelope services that
// let a target predict what a load must give, and checks that end the run
// (abort) when the record breaks an invariant or storage leaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/settings_model.h"
#include "host/services/host_services.h"
#include "module/instance.h"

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

// The stand-in host the targets run on, bound to the module on every use
// (made on the first, never destroyed).
host::HostServices &fuzzHost();

// The module's envelope service set to the stand-in host's.
void useHostServices();

// The stand-in host's service, except that load notes what it did (below)
// and then answers 1 whatever happened, as a host may that gives the result
// another meaning. Loads must go through a host::MemoryLoadState.
void useRecordingHostServices();
// One call of the recording service's load: the bytes it took and the
// stand-in's own result (0: it took the data, otherwise the envelope is left
// as it was made).
struct EnvelopeLoad {
    std::size_t bytes;
    int32_t result;
};
// The loads since the last useRecordingHostServices, in call order.
const std::vector<EnvelopeLoad> &envelopeLoads();
// What the stand-in saves for an envelope as create made it.
const std::vector<uint8_t> &emptyEnvelopeBytes();

// An envelope service of the fuzzer's own that keeps every key exactly as
// handed over, in the order added, and answers 1 to every addKey. Presets
// therefore come back from it whole, whatever their key values.
void useVerbatimServices();

// Aborts unless record keeps every invariant of a live instance: version
// 210, 1..1024 keys all present, each envelope alive in the service in use.
// Stored values are not checked: loads keep them as read.
void requireInvariants(const ShaderInstance &record);

// The number of envelopes alive in the service in use.
std::size_t liveEnvelopes();

} // namespace tintaro::fuzz
