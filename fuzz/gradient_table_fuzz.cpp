// Fuzz target: the reader of colour tables in rows.
#include <span>
#include <string_view>

#include "fuzz/gradient_fuzz.h"

using namespace tintaro::host::gradient;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    tintaro::fuzz::checkGradient(readTable(text, "fuzz.csv"));
    return 0;
}
