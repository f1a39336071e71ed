// CSS colours as CSS Color 4 writes them, for the CSS and SVG readers, and
// the colour spaces CSS interpolates in.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "host/gradient/colour.h"

namespace tintaro::host::gradient {

struct CssColor {
    Rgba rgba;          // brought into the sRGB gamut, each channel clipped
    bool legacy = true; // hex, rgb(), hsl(), hwb(), a name: interpolated in sRGB by default
    // Linear-light and gamma-encoded sRGB as given, out of gamut kept: what an interpolation
    // starts from.
    std::array<double, 3> linear{};
    std::array<double, 3> srgb{};
};

// A colour: #rgb, #rgba, #rrggbb, #rrggbbaa, rgb()/rgba(), hsl()/hsla(), hwb()
// (comma or space syntax, "/ alpha"), lab(), lch(), oklab(), oklch(),
// color(srgb | srgb-linear | display-p3 | rec2020 | xyz | xyz-d50 | xyz-d65 …),
// a named colour or "transparent". Without a value, error says why; a component
// too large to convert is refused.
std::optional<CssColor> parseCssColor(std::string_view text, std::string &error);

enum class CssSpace {
    srgb,
    srgbLinear,
    displayP3,
    rec2020,
    xyzD65,
    xyzD50,
    lab,
    lch,
    oklab,
    oklch,
    hsl,
    hwb
};

// The space an "in NAME" names.
std::optional<CssSpace> cssSpaceNamed(std::string_view name);

// Which coordinate is the hue in degrees (NaN when the colour has none), or -1.
int hueCoordinate(CssSpace space);

// Linear-light sRGB (any values) to the space's coordinates, and back.
std::array<double, 3> linearToSpace(const std::array<double, 3> &linear, CssSpace space);
std::array<double, 3> spaceToLinear(const std::array<double, 3> &c, CssSpace space);

// Gamma-encoded sRGB of linear light, clipped per channel as Chromium brings a result into the
// gamut.
Rgba clippedSrgb(const std::array<double, 3> &linear, double alpha);

} // namespace tintaro::host::gradient
