// The host's envelope service with create, load or addKey failing at a
// chosen call, to drive the module's failure paths.
#pragma once

#include "core/host_abi.h"

namespace tintaro::testing {

// Zero-based call numbers at which each operation fails; -1 never. A failing
// create returns null, load returns 1 without reading, addKey frees the key
// (it owns it either way) and returns 1.
struct EnvelopeFaults {
    int create = -1;
    int load = -1;
    int addKey = -1;
};

// The faulty service, counting calls afresh from now on.
const EnvelopeService &faultyEnvelopes(const EnvelopeFaults &faults);

} // namespace tintaro::testing
