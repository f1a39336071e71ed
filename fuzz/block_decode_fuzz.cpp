// Fuzz target: the codec's data-block decoder (decodeBlockSettings), as the
// host uses it to read a block. A refusal says why and leaves the settings
// alone; accepted settings of a current block encode to bytes that decode to
// the same settings; it never reads past the bytes it is given.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fault.h"
#include "fuzz/fuzz_support.h"
#include "persist/format/block_format.h"
#include "persist/format/preset_format.h"

using namespace tintaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    format::SpanSource source(std::span(data, size));
    SettingsData settings = defaultSettings();
    const std::vector<uint8_t> before = format::encodePreset(settings);
    format::BlockLayout layout{};
    base::Fault error;
    if (!format::decodeBlockSettings(source, settings, layout, error)) {
        fuzz::require(!error.reason.empty(), "refusal without a reason");
        fuzz::require(format::encodePreset(settings) == before, "a refusal changed the settings");
        return 0;
    }
    fuzz::require(source.position() <= size, "read past the block");
    fuzz::require(!settings.keys.empty() &&
                      settings.keys.size() <= static_cast<std::size_t>(maxMorphKeys),
                  "key count out of range");
    if (layout != format::BlockLayout::current) return 0;
    const std::vector<uint8_t> encoded = format::encodeBlockSettings(settings);
    format::SpanSource again(encoded);
    SettingsData decoded = defaultSettings();
    fuzz::require(format::decodeBlockSettings(again, decoded, layout, error),
                  "an encoded block is refused");
    fuzz::require(again.position() == encoded.size(), "the encoded block is not read whole");
    fuzz::require(format::encodeBlockSettings(decoded) == encoded, "encoding is not stable");
    return 0;
}
