/*
 * Converts colours between RGB and HSV triples, reads and writes their hex text, and turns triples
 * into drawable colours. The functions share no state. The conversions take components as they
 * come and cut fractions off, so going there and back can change a component slightly; clamping to
 * 0..255 happens only on the way out, in hexOf and rgbOf.
 */
#include "host/toolkit/colour.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace tintaro::host::toolkit {

namespace {

// Casting a float that int cannot hold is undefined, so it is limited first.
int truncated(float value) { return static_cast<int>(std::clamp(value, -1e9f, 1e9f)); }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

Triplet rgbToHsv(Triplet rgb) {
    // With 64 bits, neither the differences nor range * 255 can overflow, whatever the ints passed
    // in.
    const int64_t red = rgb[0], green = rgb[1], blue = rgb[2];
    const int64_t max = std::max({red, green, blue}), min = std::min({red, green, blue});
    const int64_t range = max - min;
    float saturation = 0;
    if (max != 0) saturation = static_cast<float>(range * 255) / static_cast<float>(max);
    float hue = 0;
    // Greys have no range, so they keep hue 0 and the division by d is skipped.
    if (saturation != 0) {
        const float d = static_cast<float>(range);
        float h;
        if (red == max)
            h = static_cast<float>(green - blue) / d;
        else if (green == max)
            h = static_cast<float>(blue - red) / d + 2;
        else
            h = static_cast<float>(red - green) / d + 4;
        // A sixth of the turn is 42.5. For {255, 0, 128}, h is -128/255, which gives about -21.3;
        // adding 255 makes the hue 233.
        hue = h * 42.5f;
        if (hue < 0) hue += 255;
        if (hue > 255) hue -= 255;
    }
    return {truncated(hue), truncated(saturation), static_cast<int>(max)};
}

Triplet hsvToRgb(Triplet hsv) {
    int hue = hsv[0] % 255; // 255 is 0
    // The remainder keeps its sign in C++: -10 becomes 245.
    if (hue < 0) hue += 255;
    const int saturation = hsv[1], value = hsv[2];
    if (saturation == 0) return {value, value, value};
    const float hf = static_cast<float>(hue * 6) / 255;
    const float sf = static_cast<float>(saturation) / 255;
    // The whole part picks the sixth and f is the way through it. Hue 100 gives 600/255, about
    // 2.35: sector 2, where green is strongest.
    const int sector = static_cast<int>(hf);
    const float f = hf - static_cast<float>(sector);
    const float vf = static_cast<float>(value) / 255;
    const float v = vf, p = vf * (1 - sf), q = vf * (1 - sf * f), t = vf * (1 - sf * (1 - f));
    // (red, green, blue) of each sixth of the turn.
    const float picks[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    const float *pick = picks[std::clamp(sector, 0, 5)];
    return {truncated(pick[0] * 255.0f), truncated(pick[1] * 255.0f), truncated(pick[2] * 255.0f)};
}

std::optional<Triplet> parseHex(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    // The first search found a character that is not blank, so the search from the end finds one
    // too.
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    Triplet rgb{};
    for (int i = 0; i < 3; ++i) {
        const int high = hexDigit(text[1 + 2 * i]), low = hexDigit(text[2 + 2 * i]);
        if (high < 0 || low < 0) return std::nullopt;
        // Each pair is one component: "#1aff00" gives 1 * 16 + 10 = 26, then 255 and 0.
        rgb[static_cast<std::size_t>(i)] = high * 16 + low;
    }
    return rgb;
}

std::string hexOf(Triplet rgb) {
    // Room for the '#', six digits and the closing zero; the clamps hold each component to two
    // digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", std::clamp(rgb[0], 0, 255),
                  std::clamp(rgb[1], 0, 255), std::clamp(rgb[2], 0, 255));
    return text;
}

// Clamping comes before narrowing, so 300 gives 255 instead of wrapping to 44.
Rgb rgbOf(const Triplet &rgb) {
    return {static_cast<uint8_t>(std::clamp(rgb[0], 0, 255)),
            static_cast<uint8_t>(std::clamp(rgb[1], 0, 255)),
            static_cast<uint8_t>(std::clamp(rgb[2], 0, 255))};
}

} // namespace tintaro::host::toolkit
