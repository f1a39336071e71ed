// Fuzz target: the GMT colour table reader.
#include <span>
#include <string_view>

#include "fuzz/gradient_fuzz.h"

using namespace tintaro::host::gradient;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    tintaro::fuzz::checkGradient(readCpt(text, "fuzz.cpt"));
    return 0;
}
