// Fuzz target: the SVG gradient reader on pugixml: namespaces, href chains,
// geometry (transforms, spreads, the box of a path) included.
#include <span>
#include <string_view>

#include "fuzz/gradient_fuzz.h"

using namespace tintaro::host::gradient;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    ReadOptions options;
    options.id = size > 0 && data[0] == '#' ? "a" : ""; // both ways of choosing
    tintaro::fuzz::checkGradient(readSvg(text, "fuzz.svg", options));
    return 0;
}
