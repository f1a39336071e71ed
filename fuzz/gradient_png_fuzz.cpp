// Fuzz target: the PNG strip reader (libpng under the limits on size).
#include <span>
#include <string_view>

#include "fuzz/gradient_fuzz.h"

using namespace tintaro::host::gradient;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    tintaro::fuzz::checkGradient(readPngStrip(std::span<const uint8_t>(data, size), "fuzz.png"));
    return 0;
}
