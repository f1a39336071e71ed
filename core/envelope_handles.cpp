/*
 * Creation goes through newEnvelope(), which duplication calls before copying, and all destruction
 * goes through the single-handle function, whose nulled reference makes a repeated call harmless.
 */
#include "core/envelope_handles.h"

#include "core/services.h"

namespace tintaro {

void *newEnvelope() {
    if (services.envelopes == nullptr) return nullptr;
    int32_t word = 0; // the service's own use; not read afterwards
    return services.envelopes->create(&word);
}

void *duplicateEnvelope(void *source) {
    if (source == nullptr) return nullptr;
    void *envelope = newEnvelope();
    // A non-null result already proves that services.envelopes is set.
    if (envelope != nullptr) services.envelopes->copy(source, envelope);
    return envelope;
}

void destroyEnvelope(void *&envelope) {
    if (envelope != nullptr && services.envelopes != nullptr) services.envelopes->destroy(envelope);
    envelope = nullptr;
}

void destroyEnvelopes(EnvelopeHandles &handles) {
    for (void *&handle : handles)
        destroyEnvelope(handle);
}

} // namespace tintaro
