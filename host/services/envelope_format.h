// The stand-in host's own envelope data, moved through load and save states.
//
// Little-endian, field by field:
//   4 bytes  magic "TENV"
//   int32    format version (1)
//   int32    behaviour before the first key (envWord1)
//   int32    behaviour after the last key (envWord2)
//   int32    envWord3, kept as stored
//   int32    key count k, 0..maxStoredKeys
//   k keys of 40 bytes each, in time order:
//     float64 time, float64 value, float64 tension, float64 continuity,
//     int32 shape, int32 bias in hundredths
// Times are finite and strictly increasing, the other reals finite.
#pragma once

#include <cstdint>

#include "core/host_abi.h"
#include "host/services/envelope_store.h"

namespace tintaro::host::envelopes {

inline constexpr int32_t envelopeFormatVersion = 1;
// More keys than this in stored data are taken as damage.
inline constexpr int32_t maxStoredKeys = 1 << 20;

// Writes the envelope at the state's position. 0 done; 1 when the state's
// mode is not 0 or the envelope has more than maxStoredKeys keys (nothing
// written), or when the state took fewer bytes than given.
int32_t saveEnvelope(HostEnvelope &envelope, const SaveState &state);
// Reads exactly the bytes of one envelope (never beyond its last key) and
// replaces the envelope's contents with them. 0 done; 1 when the mode is not
// 0, the data is damaged or ends early, or memory runs out, and then the
// envelope is left as it was.
int32_t loadEnvelope(HostEnvelope &envelope, const LoadState &state);

} // namespace tintaro::host::envelopes
