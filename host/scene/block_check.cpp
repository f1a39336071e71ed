#include "host/scene/block_check.h"

#include <string>

#include "core/settings_model.h"
#include "host/services/envelope_format.h"
#include "host/services/envelope_store.h"
#include "host/services/memory_state.h"
#include "persist/format/block_format.h"

namespace tintaro::host {
namespace {

// The bytes of the envelope data at the start of data, read by the service's
// own loader into a scratch envelope; 0 when it refuses them.
std::size_t envelopeLength(std::span<const uint8_t> data) {
    envelopes::Store store;
    envelopes::HostEnvelope *scratch = store.newEnvelope();
    if (scratch == nullptr) return 0;
    MemoryLoadState memory(data);
    const LoadState state = memory.state();
    const bool read = envelopes::loadEnvelope(*scratch, state) == 0;
    store.deleteEnvelope(scratch);
    return read ? memory.position() : 0;
}

} // namespace

Result<std::size_t> checkBlock(std::span<const uint8_t> block) {
    format::SpanSource source(block);
    SettingsData settings{};
    format::BlockLayout layout{};
    base::Fault fault;
    if (!format::decodeBlockSettings(source, settings, layout, fault)) return errorOf(fault);
    if (layout == format::BlockLayout::legacy) return source.position();
    // Each present envelope's length, as the service's own reader takes it.
    class Lengths : public format::EnvelopeEntryReader {
      public:
        explicit Lengths(format::SpanSource &block) : block_(block) {}
        bool read(int slot, base::Fault &fault) override {
            const std::size_t length = envelopeLength(block_.rest());
            if (length == 0 || !block_.skip(length)) {
                fault = base::refusal("envelope entry " + std::to_string(slot) + " at byte " +
                                      std::to_string(block_.position()) +
                                      " is not envelope data the envelope service can read");
                return false;
            }
            return true;
        }

      private:
        format::SpanSource &block_;
    } lengths(source);
    if (!format::decodeEnvelopeEntries(source, lengths, fault)) return errorOf(fault);
    return source.position();
}

} // namespace tintaro::host
