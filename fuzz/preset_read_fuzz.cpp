// Fuzz target: the preset reader, then applySettings of what it accepts over
// a record that already holds keys and envelopes. A preset that is read
// comes back byte for byte: from the codec (presence words as 0 or 1,
// trailing bytes dropped), and from the record through an envelope service
// that keeps every key (version 210 as well). Through the host's own
// service, which turns some keys down, every other field still comes back.
// Refusals leave the record as it was; nothing leaks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/byte_io.h"
#include "base/fault.h"
#include "fuzz/fuzz_support.h"
#include "module/slots.h"
#include "persist/format/preset_format.h"
#include "persist/preset_instance.h"

using namespace tintaro;

namespace {

// The bytes of an accepted preset up to its last envelope entry, with each
// presence word written as the encoder writes it.
std::vector<uint8_t> canonicalPreset(std::span<const uint8_t> input, const SettingsData &read) {
    std::size_t at = 509 + morphKeyBytes * read.keys.size();
    std::vector<uint8_t> bytes(input.begin(), input.begin() + at);
    for (const auto &envelope : read.envelopes) {
        uint8_t presence[4];
        base::encodeI32(envelope.has_value() ? 1 : 0, presence);
        bytes.insert(bytes.end(), presence, presence + 4);
        at += 4;
        if (!envelope.has_value()) continue;
        const std::size_t length = format::presetEnvelopeHeadBytes +
                                   format::presetEnvelopeKeyBytes * envelope->keys.size();
        bytes.insert(bytes.end(), input.begin() + at, input.begin() + at + length);
        at += length;
    }
    return bytes;
}

// Every field but the version and the envelope keys.
std::vector<uint8_t> withoutEnvelopeKeys(SettingsData settings) {
    settings.version = currentVersion;
    for (auto &envelope : settings.envelopes)
        if (envelope.has_value()) envelope->keys.clear();
    return format::encodePreset(settings);
}

// Applies read over the occupied record with the service in use and gives what it captures.
SettingsData appliedAndCaptured(const SettingsData &read) {
    const std::size_t envelopesBefore = fuzz::liveEnvelopes();
    void *instance = create();
    fuzz::require(instance != nullptr, "create failed");
    auto &record = *static_cast<ShaderInstance *>(instance);
    fuzz::require(applySettings(fuzz::occupiedSettings(), record.settings),
                  "occupied settings refused");
    fuzz::require(applySettings(read, record.settings), "a preset that was read is refused");
    fuzz::requireInvariants(record);
    SettingsData captured = captureSettings(record.settings);
    destroy(instance);
    fuzz::require(fuzz::liveEnvelopes() == envelopesBefore, "envelopes leaked");
    return captured;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    SettingsData read = defaultSettings();
    const std::vector<uint8_t> untouched = format::encodePreset(read);
    base::Fault error;
    if (!format::decodePreset(input, read, error)) {
        fuzz::require(!error.reason.empty(), "refusal without a reason");
        fuzz::require(format::encodePreset(read) == untouched,
                      "a refused preset changed the target");
        return 0;
    }
    std::vector<uint8_t> expected = canonicalPreset(input, read);
    fuzz::require(format::encodePreset(read) == expected,
                  "the codec does not give back what it read");

    fuzz::useVerbatimServices();
    base::encodeI32(currentVersion, &expected[4]);
    fuzz::require(format::encodePreset(appliedAndCaptured(read)) == expected,
                  "an applied preset does not save to the bytes it was read from");

    fuzz::useHostServices();
    fuzz::require(withoutEnvelopeKeys(appliedAndCaptured(read)) == withoutEnvelopeKeys(read),
                  "keys the host turns down change other fields of the preset");
    return 0;
}
