// The output name of a render: a plain path, or a pattern with one printf-
// style integer field ("out_%04d.png") that takes the frame number. The
// pattern is parsed here and never handed to printf.
#pragma once

#include <string>
#include <string_view>

#include "host/errors/result.h"

namespace tintaro::host {

struct OutputPattern {
    std::string prefix;
    std::string suffix;
    bool hasField = false;
    bool zeroPad = false;
    int width = 0;

    // The path of frame (not negative): prefix, the number padded to width, suffix.
    std::string path(int frame) const;
};

// The pattern in text. Allowed: "%%" for a literal percent sign and at most one
// field "%d" with an optional "0" flag and a width of up to two digits ("%4d",
// "%04d"); anything else after '%' is refused.
Result<OutputPattern> parseOutputPattern(std::string_view text);

} // namespace tintaro::host
