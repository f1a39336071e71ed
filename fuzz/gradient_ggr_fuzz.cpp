// Fuzz target: the GIMP gradient reader, with endpoint colours.
#include <span>
#include <string_view>

#include "fuzz/gradient_fuzz.h"

using namespace tintaro::host::gradient;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    ReadOptions options;
    options.foreground = {1, 0, 0, 1};
    tintaro::fuzz::checkGradient(readGgr(text, "fuzz.ggr", options));
    return 0;
}
