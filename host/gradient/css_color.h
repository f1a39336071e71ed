// CSS colours as CSS Color 4 writes them, for the CSS and SVG readers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/gradient/colour.h"

namespace tintaro::host::gradient {

struct CssColor {
    Rgba rgba;
    bool legacy = true; // hex, rgb(), hsl(), a name: interpolated in sRGB by default
};

// A colour: #rgb, #rgba, #rrggbb, #rrggbbaa, rgb()/rgba(), hsl()/hsla() (comma
// or space syntax, "/ alpha"), a named colour or "transparent". Without a
// value, error says why.
std::optional<CssColor> parseCssColor(std::string_view text, std::string &error);

} // namespace tintaro::host::gradient
