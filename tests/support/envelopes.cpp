#include "tests/support/envelopes.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "host/services/host_services.h"
#include "host/services/memory_state.h"

namespace tintaro::test {

host::HostServices &testHost() {
    static auto *host = new host::HostServices(); // outlives every instance of the tests
    host::enterWith(*host);
    return *host;
}

const EnvelopeService &envelopes() {
    testHost();
    return host::envelopeService();
}

ScopedEnvelope::ScopedEnvelope(std::initializer_list<host::KeySpec> keys, int32_t preBehavior,
                               int32_t postBehavior) {
    int32_t word = 0;
    handle_ = envelopes().create(&word);
    if (handle_ == nullptr) {
        std::fputs("the envelope service's create returned null\n", stderr);
        std::exit(EXIT_FAILURE);
    }
    for (const host::KeySpec &key : keys)
        testHost().envelopes.addKey(handle_, key);
    record().envWord1 = preBehavior;
    record().envWord2 = postBehavior;
}

ScopedEnvelope::~ScopedEnvelope() {
    if (handle_ != nullptr) envelopes().destroy(handle_);
}

void *ScopedEnvelope::release() { return std::exchange(handle_, nullptr); }

double valueAt(void *envelope, double time) {
    double value = -12345.0;
    envelopes().evaluate(envelope, time, &value);
    return value;
}

std::vector<const KeyRecord *> chainOf(const void *envelope) {
    const auto &record = *static_cast<const EnvelopeRecord *>(envelope);
    std::vector<const KeyRecord *> chain;
    // The bound ends the walk even when the links form a ring: with keyCount 2 it stops at three
    // entries, one more than a sound chain has.
    for (const KeyRecord *key = record.firstKey;
         key != nullptr && chain.size() <= static_cast<std::size_t>(record.keyCount);
         key = key->next)
        chain.push_back(key);
    return chain;
}

std::vector<uint8_t> envelopeBytes(void *envelope) {
    host::MemorySaveState saver;
    const SaveState state = saver.state();
    envelopes().save(envelope, &state);
    return saver.bytes();
}

} // namespace tintaro::test
