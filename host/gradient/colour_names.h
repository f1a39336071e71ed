// The colour names the gradient formats accept, in one place: CSS Color 4's
// named colours (CSS and SVG) and X11's, which GMT's colour tables take.
// The two differ: X11's gray is (190,190,190), CSS's (128,128,128).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tintaro::host::gradient {

// The 0xrrggbb of a CSS named colour, case-insensitive.
std::optional<uint32_t> cssNamedColor(std::string_view name);

// The 0xrrggbb of an X11 colour name (as GMT writes them: one word,
// "gray80", "darkorange3"), case-insensitive.
std::optional<uint32_t> x11NamedColor(std::string_view name);

} // namespace tintaro::host::gradient
