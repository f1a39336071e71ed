// Colours as the colour controls hold them: RGB and HSV triples on a 0..255
// integer scale (a hue's full turn is 255), and #rrggbb text.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/toolkit/draw_backend.h"

namespace tintaro::host::toolkit {

using Triplet = std::array<int, 3>;

// The shader's own conversions (rules/hsv.h), so that an HSV triple set here
// reads as the module would convert it.
Triplet rgbToHsv(Triplet rgb);
Triplet hsvToRgb(Triplet hsv);

// "#rrggbb" (blanks around it allowed, either case), or none.
std::optional<Triplet> parseHex(std::string_view text);
// "#rrggbb" of components clamped to 0..255.
std::string hexOf(Triplet rgb);
// The colour to draw, of components clamped to 0..255.
Rgb rgbOf(const Triplet &rgb);

// A colour being picked: its RGB and its HSV, one set by the user and the
// other converted from it, so that neither loses to a round trip.
struct Colour {
    Triplet rgb{}, hsv{};
    static Colour fromRgb(Triplet rgb) { return {rgb, rgbToHsv(rgb)}; }
    static Colour fromHsv(Triplet hsv) { return {hsvToRgb(hsv), hsv}; }
    friend bool operator==(const Colour &, const Colour &) = default;
};

// Told the colour being picked each time it changes while a dialog is open.
using ColourFollower = std::function<void(const Colour &)>;

} // namespace tintaro::host::toolkit
