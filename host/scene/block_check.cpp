#include "host/scene/block_check.h"

#include <string>

#include "core/settings_model.h"
#include "host/services/envelope_format.h"
#include "host/services/envelope_store.h"
#include "host/services/memory_state.h"
#include "persist/format/block_format.h"

namespace tintaro::host {
namespace {

// The bytes of one envelope's data starting at offset, read by the service's
// own loader into a scratch envelope; 0 when it refuses them.
std::size_t envelopeLength(std::span<const uint8_t> block, std::size_t offset) {
    envelopes::Store store;
    envelopes::HostEnvelope *scratch = store.newEnvelope();
    if (scratch == nullptr) return 0;
    MemoryLoadState memory(block.subspan(offset));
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
    std::string error;
    if (!format::decodeBlockSettings(source, settings, layout, error)) return failure(error);
    std::size_t offset = source.position();
    if (layout == format::BlockLayout::legacy) return offset;
    for (int slot = 0; slot < envelopeSlotCount; ++slot) {
        if (offset >= block.size())
            return failure("data ends early at byte " + std::to_string(offset) +
                           " inside envelope entry " + std::to_string(slot));
        const uint8_t presence = block[offset++];
        if (presence != 1) continue; // only 1 means present
        const std::size_t length = envelopeLength(block, offset);
        if (length == 0)
            return failure("envelope entry " + std::to_string(slot) + " at byte " +
                           std::to_string(offset) +
                           " is not envelope data the envelope service can read");
        offset += length;
    }
    return offset;
}

} // namespace tintaro::host
