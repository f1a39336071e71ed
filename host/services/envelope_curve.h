// Evaluation of an envelope's keys at a time.
//
// The shape of the key at the end of a span governs the span (its incoming
// curve): TCB is a Kochanek-Bartels Hermite span whose slopes come from the
// chords on either side of each key, weighted by the key's tension,
// continuity and bias (a missing chord at an end key is replaced by the
// existing one); linear is a straight line; stepped holds the start value
// until the end key's time. Unknown shapes interpolate linearly.
#pragma once

#include <cstdint>
#include <vector>

#include "core/host_abi.h"

namespace tintaro::host::envelopes {

// The value at time of keys (time order, strictly increasing times) with the
// given behaviours before the first and after the last key (unknown behaviours
// act as constant). No keys: 0. A NaN time gives the first key's value.
double evaluateKeys(const std::vector<KeyRecord *> &keys, int32_t preBehavior, int32_t postBehavior,
                    double time);

} // namespace tintaro::host::envelopes
