// Fuzz target: the preview's wire form. The first byte picks an event
// (even) or a picture (odd); the rest is decoded. What decodes must encode
// back to the same bytes and decode again to the same value, and a picture
// whose flags byte has an unknown bit is refused.
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/preview/event_log.h"
#include "host/preview/worker.h"

using namespace tintaro::host::preview;
using tintaro::fuzz::require;

namespace {

constexpr std::size_t flagsAt = 8; // after the events and the generation

bool samePicture(const PreviewPicture &a, const PreviewPicture &b) {
    return a.events == b.events && a.generation == b.generation && a.whole == b.whole &&
           a.final == b.final && a.image.width == b.image.width &&
           a.image.height == b.image.height && a.image.rgb == b.image.rgb && a.block == b.block &&
           a.error == b.error;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    const std::vector<uint8_t> given(bytes.begin(), bytes.end());
    if (data[0] % 2 == 0) {
        const tintaro::host::Result<InputEvent> event = decodeEvent(bytes);
        if (!event) return 0;
        std::vector<uint8_t> again;
        encodeEvent(*event, again);
        require(again == given, "an event that does not encode back to its bytes");
        const tintaro::host::Result<InputEvent> decoded = decodeEvent(again);
        require(decoded.ok() && *decoded == *event, "an event that does not decode again");
        return 0;
    }
    const tintaro::host::Result<PreviewPicture> picture = decodePicture(bytes);
    if (!picture) return 0;
    const std::vector<uint8_t> again = encodePicture(*picture);
    require(again == given, "a picture that does not encode back to its bytes");
    const tintaro::host::Result<PreviewPicture> decoded = decodePicture(again);
    require(decoded.ok() && samePicture(*decoded, *picture),
            "a picture that does not decode again");
    for (const uint8_t bit : {4, 8, 16, 32, 64, 128}) {
        std::vector<uint8_t> flagged = given;
        flagged[flagsAt] |= bit;
        require(!decodePicture(flagged).ok(), "a picture with an unknown flag accepted");
    }
    return 0;
}
