#include "tests/persist/faulty_envelopes.h"

#include <cstdlib>

#include "host/services/envelope_service.h"

namespace tintaro::testing {

namespace {

EnvelopeFaults faults;
int creates = 0, loads = 0, addKeys = 0;

const EnvelopeService &real() { return host::envelopeService(); }

void *create(int32_t *word) { return creates++ == faults.create ? nullptr : real().create(word); }

int32_t load(void *envelope, const LoadState *state) {
    return loads++ == faults.load ? 1 : real().load(envelope, state);
}

int32_t addKey(void *envelope, KeyRecord *key) {
    if (addKeys++ != faults.addKey) return real().addKey(envelope, key);
    std::free(key);
    return 1;
}

EnvelopeService faulty;

} // namespace

const EnvelopeService &faultyEnvelopes(const EnvelopeFaults &chosen) {
    faults = chosen;
    creates = loads = addKeys = 0;
    faulty = real();
    faulty.create = create;
    faulty.load = load;
    faulty.addKey = addKey;
    return faulty;
}

} // namespace tintaro::testing
