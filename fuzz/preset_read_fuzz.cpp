// Fuzz target: the preset reader, then applySettings of what it accepts over
// a record that already holds keys and envelopes. An accepted preset must
// encode to bytes that decode to the same settings; an applied one must keep
// the instance's invariants; refusals leave the record as it was; nothing leaks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/operations.h"
#include "fuzz/fuzz_support.h"
#include "persist/format/preset_format.h"
#include "persist/preset_instance.h"

using namespace tintaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::useHostServices();
    SettingsData settings = defaultSettings();
    std::string error;
    if (!format::decodePreset(std::span(data, size), settings, error)) {
        fuzz::require(!error.empty(), "refusal without a reason");
        return 0;
    }
    const std::vector<uint8_t> encoded = format::encodePreset(settings);
    SettingsData decoded;
    fuzz::require(format::decodePreset(encoded, decoded, error), "an encoded preset is refused");
    fuzz::require(format::encodePreset(decoded) == encoded, "encoding is not stable");

    const std::size_t envelopesBefore = fuzz::liveEnvelopes();
    void *instance = create();
    fuzz::require(instance != nullptr, "create failed");
    auto &record = *static_cast<ShaderInstance *>(instance);
    fuzz::require(applySettings(fuzz::occupiedSettings(), record), "occupied settings refused");
    const std::vector<uint8_t> before = format::encodePreset(captureSettings(record));
    if (applySettings(settings, record)) {
        fuzz::requireInvariants(record);
        SettingsData captured;
        fuzz::require(
            format::decodePreset(format::encodePreset(captureSettings(record)), captured, error),
            "a captured preset is refused");
    } else {
        fuzz::require(format::encodePreset(captureSettings(record)) == before,
                      "a refused preset changed the record");
    }
    destroy(instance);
    fuzz::require(fuzz::liveEnvelopes() == envelopesBefore, "envelopes leaked");
    return 0;
}
