/*
 * Converts colours between integer triples, hex text and the type used for drawing. Parsing is
 * strict and yields nothing for malformed text, while the output functions clamp, so a triple
 * within 0..255 survives hexOf followed by parseHex unchanged.
 */
#include "host/toolkit/colour.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "rules/hsv.h"

namespace tintaro::host::toolkit {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

Triplet rgbToHsv(Triplet rgb) {
    // The shared conversion rewrites its arguments in place, hence the local copies.
    int32_t h = rgb[0], s = rgb[1], v = rgb[2];
    tintaro::rgbToHsv(h, s, v);
    return {h, s, v};
}

Triplet hsvToRgb(Triplet hsv) {
    int32_t r = hsv[0], g = hsv[1], b = hsv[2];
    tintaro::hsvToRgb(r, g, b);
    return {r, g, b};
}

std::optional<Triplet> parseHex(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    // A non-blank character was found above, so the search from the end cannot fail.
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    // Short forms such as "#fff" are refused; "#1aFF00" gives {26, 255, 0}.
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    Triplet rgb{};
    for (int i = 0; i < 3; ++i) {
        const int high = hexDigit(text[1 + 2 * i]), low = hexDigit(text[2 + 2 * i]);
        if (high < 0 || low < 0) return std::nullopt;
        rgb[static_cast<std::size_t>(i)] = high * 16 + low;
    }
    return rgb;
}

std::string hexOf(Triplet rgb) {
    // Holds '#', six digits and the terminator; clamping keeps each component to two digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", std::clamp(rgb[0], 0, 255),
                  std::clamp(rgb[1], 0, 255), std::clamp(rgb[2], 0, 255));
    return text;
}

Rgb rgbOf(const Triplet &rgb) {
    return {static_cast<uint8_t>(std::clamp(rgb[0], 0, 255)),
            static_cast<uint8_t>(std::clamp(rgb[1], 0, 255)),
            static_cast<uint8_t>(std::clamp(rgb[2], 0, 255))};
}

} // namespace tintaro::host::toolkit
