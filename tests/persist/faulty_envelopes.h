// The host's envelope service with create or addKey failing at a chosen
// call, or answering 1 where it succeeded, to drive the module's paths
// around the service's results.
#pragma once

#include "core/host_abi.h"

namespace tintaro::test {

// Zero-based call numbers at which each operation fails; -1 never. A failing
// create returns null; a failing addKey frees the key (it owns it either
// way) and returns 1.
struct EnvelopeFaults {
    int create = -1;
    int addKey = -1;
};

// The faulty service, counting calls afresh from now on.
const EnvelopeService &faultyEnvelopes(const EnvelopeFaults &faults);

// The host's service unchanged except that load and addKey do their work and
// then answer 1, as a host may that gives these results another meaning.
const EnvelopeService &envelopesAnsweringOne();

} // namespace tintaro::test
