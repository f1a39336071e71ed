// Fuzz target: the instance data block through the module's load, over a
// record that already holds keys and envelopes. Whatever load accepted must
// keep the instance's invariants and save again to a block that loads and
// saves to the same bytes; nothing may leak.
#include <cstddef>
#include <cstdint>

#include "core/operations.h"
#include "fuzz/fuzz_support.h"
#include "host/services/memory_state.h"
#include "core/operations.h"
#include "persist/preset_instance.h"

using namespace tintaro;

namespace {

std::vector<uint8_t> saveOf(void *instance) {
    host::MemorySaveState out;
    const SaveState state = out.state();
    save(instance, &state);
    return out.bytes();
}

void loadInto(void *instance, std::span<const uint8_t> bytes) {
    host::MemoryLoadState in(bytes);
    const LoadState state = in.state();
    fuzz::require(load(instance, &state) == 0, "load did not return 0");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::useHostServices();
    const std::size_t envelopesBefore = fuzz::liveEnvelopes();
    void *instance = create();
    void *again = create();
    fuzz::require(instance != nullptr && again != nullptr, "create failed");
    fuzz::require(applySettings(fuzz::occupiedSettings(), *static_cast<ShaderInstance *>(instance)),
                  "occupied settings refused");

    loadInto(instance, std::span(data, size));
    fuzz::requireInvariants(*static_cast<ShaderInstance *>(instance));
    const std::vector<uint8_t> first = saveOf(instance);
    loadInto(again, first);
    fuzz::requireInvariants(*static_cast<ShaderInstance *>(again));
    fuzz::require(saveOf(again) == first, "a saved block does not load back to itself");

    destroy(instance);
    destroy(again);
    fuzz::require(fuzz::liveEnvelopes() == envelopesBefore, "envelopes leaked");
    return 0;
}
