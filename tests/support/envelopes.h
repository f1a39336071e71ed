// Envelopes of the stand-in host's envelope service for tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/host_abi.h"
#include "host/services/envelope_service.h"
#include "host/services/host_services.h"

namespace tintaro::test {

// The host the tests of a process run on, the test server's too: made on
// first use, never destroyed, and bound by every call, so that the service
// tables act on it.
host::HostServices &testHost();
// The envelope service's table, testHost() bound.
const EnvelopeService &envelopes();

// An envelope of testHost(), made with the service's create and destroyed
// with its destroy.
class ScopedEnvelope {
  public:
    // An envelope holding keys (added through addKey in the given order)
    // with the given behaviours before the first and after the last key.
    explicit ScopedEnvelope(std::initializer_list<host::KeySpec> keys = {},
                            int32_t preBehavior = envelopeBehaviorConstant,
                            int32_t postBehavior = envelopeBehaviorConstant);
    ScopedEnvelope(const ScopedEnvelope &) = delete;
    ScopedEnvelope &operator=(const ScopedEnvelope &) = delete;
    ~ScopedEnvelope();

    void *get() const { return handle_; }
    EnvelopeRecord &record() const { return *static_cast<EnvelopeRecord *>(handle_); }
    // Gives up ownership: the caller destroys the envelope.
    void *release();

  private:
    void *handle_;
};

// The value of envelope at time through the service's evaluate.
double valueAt(void *envelope, double time);
// The keys reached from firstKey along the next links (at most keyCount + 1).
std::vector<const KeyRecord *> chainOf(const void *envelope);
// The bytes that the service's save writes for envelope.
std::vector<uint8_t> envelopeBytes(void *envelope);

} // namespace tintaro::test
