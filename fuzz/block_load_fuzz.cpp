// Fuzz target: the instance data block through the module's load, over a
// record that already holds keys and envelopes, with an envelope service
// whose load answers 1 whatever happened. A refused block leaves the record
// as it was; an accepted one saves again to exactly the bytes it was loaded
// from (version 210, presence bytes as 0 or 1, and for an envelope the
// service could not take, the data of an envelope as it was made); nothing
// may leak.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/byte_io.h"
#include "base/fault.h"
#include "fuzz/fuzz_support.h"
#include "host/services/host_services.h"
#include "host/services/memory_state.h"
#include "module/slots.h"
#include "persist/format/block_format.h"
#include "persist/preset_instance.h"

using namespace tintaro;

namespace {

std::vector<uint8_t> saveOf(void *instance) {
    host::MemorySaveState out;
    const SaveState state = out.state();
    save(instance, &state);
    return out.bytes();
}

// The bytes the load took.
std::size_t loadInto(void *instance, std::span<const uint8_t> bytes) {
    host::MemoryLoadState in(bytes);
    const LoadState state = in.state();
    fuzz::require(load(instance, &state) == 0, "load did not return 0");
    return in.position();
}

// What saving must give after an accepted current block: its settings part
// up to settingsEnd, then each envelope entry as the module and the service
// read it. used receives the number of input bytes these entries span.
std::vector<uint8_t> expectedSave(std::span<const uint8_t> input, std::size_t settingsEnd,
                                  std::size_t &used) {
    std::vector<uint8_t> expected(input.begin(), input.begin() + settingsEnd);
    base::encodeI32(currentVersion, expected.data());
    std::size_t at = settingsEnd, next = 0;
    const std::vector<fuzz::EnvelopeLoad> &loads = fuzz::envelopeLoads();
    for (int slot = 0; slot < envelopeSlotCount; ++slot) {
        fuzz::require(at < input.size(), "a block missing an envelope entry was accepted");
        const bool present = input[at++] == 1;
        expected.push_back(present ? 1 : 0);
        if (!present) continue;
        fuzz::require(next < loads.size(), "a present envelope was not handed to the service");
        const fuzz::EnvelopeLoad &loaded = loads[next++];
        if (loaded.result == 0)
            expected.insert(expected.end(), input.begin() + at, input.begin() + at + loaded.bytes);
        else
            expected.insert(expected.end(), fuzz::emptyEnvelopeBytes().begin(),
                            fuzz::emptyEnvelopeBytes().end());
        at += loaded.bytes;
    }
    fuzz::require(next == loads.size(), "an absent envelope was handed to the service");
    used = at;
    return expected;
}

// What saving must give after a block below version 200 over the occupied
// record (saved as occupied): its fixed settings and its key as key 0.
std::vector<uint8_t> expectedLegacySave(std::span<const uint8_t> input,
                                        std::vector<uint8_t> occupied) {
    constexpr std::size_t fieldsAt = 4, keyAt = 137, headEnd = 497, firstKeyAt = 505;
    std::memcpy(&occupied[fieldsAt], &input[fieldsAt], headEnd - fieldsAt);
    std::memcpy(&occupied[firstKeyAt], &input[keyAt], morphKeyBytes);
    return occupied;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    fuzz::useRecordingHostServices();
    fuzz::emptyEnvelopeBytes();
    const std::size_t envelopesBefore = fuzz::liveEnvelopes();
    void *instance = create();
    void *again = create();
    fuzz::require(instance != nullptr && again != nullptr, "create failed");
    auto &record = *static_cast<ShaderInstance *>(instance);
    fuzz::require(applySettings(fuzz::occupiedSettings(), record.settings),
                  "occupied settings refused");
    const std::vector<uint8_t> occupied = saveOf(instance);
    const MorphKey *keyBefore = record.settings.morphKeys[0];

    const std::size_t consumed = loadInto(instance, input);
    fuzz::requireInvariants(record);
    const std::vector<uint8_t> first = saveOf(instance);

    format::SpanSource source(input);
    SettingsData settings;
    format::BlockLayout layout{};
    base::Fault error;
    if (!format::decodeBlockSettings(source, settings, layout, error)) {
        fuzz::require(first == occupied, "a refused block changed the instance");
    } else if (layout == format::BlockLayout::legacy) {
        fuzz::require(consumed == 497, "an old block was not read as 497 bytes");
        fuzz::require(first == expectedLegacySave(input, occupied),
                      "an old block does not save as it was loaded");
    } else if (record.settings.morphKeys[0] == keyBefore) {
        // Refused after the settings: only the data ending at an entry does that.
        fuzz::require(consumed == size, "a block was refused before its data ended");
        fuzz::require(first == occupied, "a refused block changed the instance");
    } else {
        std::size_t used = 0;
        const std::vector<uint8_t> expected = expectedSave(input, source.position(), used);
        fuzz::require(used == consumed, "the load read other bytes than its entries");
        fuzz::require(first == expected,
                      "a loaded block does not save to the bytes it was loaded from");
    }

    fuzz::require(loadInto(again, first) == first.size(), "a saved block is not read whole");
    fuzz::requireInvariants(*static_cast<ShaderInstance *>(again));
    fuzz::require(saveOf(again) == first, "a saved block does not load back to itself");

    destroy(instance);
    destroy(again);
    fuzz::require(fuzz::liveEnvelopes() == envelopesBefore, "envelopes leaked");
    return 0;
}
