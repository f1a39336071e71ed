/*
 * Copies the host's envelope service and swaps in functions that count calls and fail at the
 * chosen one, or that forward and then answer 1. The choice, the counters and the faulty table are
 * shared, so another faultyEnvelopes call also changes what an earlier reference does.
 */
#include "tests/persist/faulty_envelopes.h"

#include <cstdlib>

#include "host/services/envelope_service.h"
#include "host/services/host_services.h"

namespace tintaro::test {

namespace {

EnvelopeFaults faults;
int creates = 0, addKeys = 0;

const EnvelopeService &real() { return host::envelopeService(); }

// With faults.create at 1, calls 0 and 2 are forwarded and call 1 returns null.
void *create(int32_t *word) { return creates++ == faults.create ? nullptr : real().create(word); }

int32_t addKey(void *envelope, KeyRecord *key) {
    if (addKeys++ != faults.addKey) return real().addKey(envelope, key);
    // The real addKey is skipped here, so nothing else would release the key.
    std::free(key);
    return 1;
}

EnvelopeService faulty;

int32_t loadAnsweringOne(void *envelope, const LoadState *state) {
    real().load(envelope, state);
    return 1;
}

int32_t addKeyAnsweringOne(void *envelope, KeyRecord *key) {
    real().addKey(envelope, key);
    return 1;
}

} // namespace

const EnvelopeService &faultyEnvelopes(const EnvelopeFaults &chosen) {
    faults = chosen;
    creates = addKeys = 0;
    faulty = real();
    faulty.create = create;
    faulty.addKey = addKey;
    return faulty;
}

const EnvelopeService &envelopesAnsweringOne() {
    static const EnvelopeService answering = [] {
        EnvelopeService service = real();
        service.load = loadAnsweringOne;
        service.addKey = addKeyAnsweringOne;
        return service;
    }();
    return answering;
}

} // namespace tintaro::test
