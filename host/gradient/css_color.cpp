/*
 * Turns the text of one CSS colour into a CssColor, or into nothing with the reason in error.
 * parseCssColor trims the text and then takes one of three ways: hex digits after '#', a name from
 * the table, or a function. A function's inside is cut up by functionArguments, and component and
 * hueDegrees turn the pieces into numbers on a common scale. The second member of the result is
 * true for hex, named, rgb and hsl colours and false for oklab and oklch. On success error is left
 * as it was.
 */
#include "host/gradient/css_color.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <vector>

#include "host/errors/result.h"
#include "host/gradient/text_input.h"

namespace tintaro::host::gradient {

namespace {

// rgb is packed as 0xRRGGBB. The names are in lower case and are compared with input already
// lowered, so a new entry has to be in lower case too.
struct Named {
    const char *name;
    uint32_t rgb;
};

// CSS Color 4's named colours.
constexpr Named namedColors[] = {
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

// tolower is undefined for negative values other than EOF, which a plain char above 127 can be;
// hence the cast to unsigned char.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Gives -1 for anything else, which the caller tests before it uses the digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The arguments of a colour function: split on commas, spaces and '/';
// slash tells whether the last one came after a '/'.
bool functionArguments(std::string_view inside, std::vector<std::string_view> &args, bool &slash) {
    slash = false;
    std::size_t i = 0;
    while (i < inside.size()) {
        // Commas and blanks count alike, so "1, 2, 3" and "1 2 3" give the same arguments.
        while (i < inside.size() && (isSpace(inside[i]) || inside[i] == ','))
            ++i;
        if (i >= inside.size()) break;
        // A slash ends a token without needing blanks around it: "1 2 3/0.5" yields four
        // arguments. A second slash makes the whole list invalid.
        if (inside[i] == '/') {
            if (slash) return false;
            slash = true;
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < inside.size() && !isSpace(inside[i]) && inside[i] != ',' && inside[i] != '/')
            ++i;
        // The arguments are views into inside, so the string behind it has to outlive them.
        args.push_back(inside.substr(start, i - start));
        // Stops at the fifth argument, so overlong input is not collected. Too few are left for
        // the caller to notice.
        if (args.size() > 4) return false;
    }
    return true;
}

// A number, or a percentage of full (full = 1 for alpha, 255 for rgb()).
std::optional<double> component(std::string_view token, double full, double percentFull) {
    // CSS lets a component be given as "none"; it counts as 0 here.
    if (token == "none") return 0.0;
    if (!token.empty() && token.back() == '%') {
        const std::optional<double> p = parseNumber(token.substr(0, token.size() - 1));
        if (!p) return std::nullopt;
        // percentFull is what 100% stands for, in the units of a plain number. "50%" gives 0.5
        // with both at 255, but 0.2 with full = 1 and percentFull = 0.4.
        return *p / 100 * percentFull / full;
    }
    const std::optional<double> n = parseNumber(token);
    if (!n) return std::nullopt;
    // A plain number is only scaled, not limited: "510" with full = 255 gives 2, and clamping is
    // up to the caller.
    return *n / full;
}

std::optional<double> hueDegrees(std::string_view token) {
    double scale = 1;
    // "grad" has to be tried before "rad", as it ends in it; otherwise "100grad" would be left as
    // "100g". With the right unit it gives 90 degrees, as does "0.25turn". Without a unit the
    // number is in degrees already.
    for (const auto &[unit, factor] : std::array<std::pair<std::string_view, double>, 4>{
             {{"deg", 1.0}, {"grad", 0.9}, {"rad", 57.29577951308232}, {"turn", 360.0}}})
        if (token.ends_with(unit)) {
            token.remove_suffix(unit.size());
            scale = factor;
            break;
        }
    const std::optional<double> n = parseNumber(token);
    if (!n) return std::nullopt;
    return *n * scale;
}

} // namespace

std::optional<CssColor> parseCssColor(std::string_view text, std::string &error) {
    // Blanks around the colour are dropped first, so the tests of the first and last character
    // below see the colour itself.
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    if (text.empty()) {
        error = "a colour is missing";
        return std::nullopt;
    }
    if (text[0] == '#') {
        const std::string_view hex = text.substr(1);
        std::vector<int> d;
        for (char c : hex)
            if (hexDigit(c) < 0) {
                error = quotedInput(text) + " is not a hex colour";
                return std::nullopt;
            } else {
                d.push_back(hexDigit(c));
            }
        // The fourth entry is the alpha, opaque unless the digits give one.
        double v[4] = {0, 0, 0, 255};
        // A single digit stands for itself doubled, and 17 times the digit is just that: 8 becomes
        // 136, or 0x88. "#f80" is thus 255, 136, 0.
        if (d.size() == 3 || d.size() == 4) {
            for (std::size_t k = 0; k < d.size(); ++k)
                v[k] = d[k] * 17;
        } else if (d.size() == 6 || d.size() == 8) {
            // Two digits a channel, the high one first: "80" is 8 * 16 + 0 = 128.
            for (std::size_t k = 0; k < d.size() / 2; ++k)
                v[k] = d[2 * k] * 16 + d[2 * k + 1];
        } else {
            error = quotedInput(text) + " is not a hex colour";
            return std::nullopt;
        }
        return CssColor{{v[0] / 255, v[1] / 255, v[2] / 255, v[3] / 255}, true};
    }
    // Lowering once makes names, functions and units independent of case. The messages mostly
    // quote text, so the user sees the spelling given. name also owns the characters that args
    // points into, so it must stay unchanged until the end.
    const std::string name = lower(text);
    const std::size_t open = name.find('(');
    if (open == std::string::npos) {
        // Kept out of the table because each colour found there gets alpha 1.
        if (name == "transparent") return CssColor{{0, 0, 0, 0}, true};
        // Searched from front to back; the names are unique, so the order does not affect the
        // result.
        for (const Named &n : namedColors)
            if (name == n.name)
                return CssColor{{((n.rgb >> 16) & 255) / 255.0, ((n.rgb >> 8) & 255) / 255.0,
                                 (n.rgb & 255) / 255.0, 1},
                                true};
        error = quotedInput(text) + " is not a colour";
        return std::nullopt;
    }
    // With '(' found and ')' last, name is at least open + 2 long, so the length computed for
    // inside cannot fall below zero; "rgb()" gives 5 - 3 - 2 = 0.
    if (name.back() != ')') {
        error = "a colour function is not closed";
        return std::nullopt;
    }
    const std::string function = name.substr(0, open);
    std::vector<std::string_view> args;
    bool slash = false;
    const std::string_view inside = std::string_view(name).substr(open + 1, name.size() - open - 2);
    // Checked before the function name is looked at, so args[0] to args[2] exist in each branch
    // below.
    if (!functionArguments(inside, args, slash) || args.size() < 3 || args.size() > 4) {
        error = quotedInput(text) + " does not have 3 or 4 arguments";
        return std::nullopt;
    }
    // Three arguments mean an opaque colour.
    std::optional<double> alpha = 1.0;
    if (args.size() == 4) alpha = component(args[3], 1, 1);
    if (!alpha) {
        error = "the alpha of " + quotedInput(text) + " is not a number";
        return std::nullopt;
    }
    // Alpha outside the range is brought to the nearest end rather than refused: "150%" becomes 1.
    const double a = std::clamp(*alpha, 0.0, 1.0);
    if (function == "rgb" || function == "rgba") {
        double v[3];
        for (int k = 0; k < 3; ++k) {
            // Bytes and percentages both end at 0..1: "255" and "100%" each give 1.
            const std::optional<double> c = component(args[static_cast<std::size_t>(k)], 255, 255);
            if (!c) {
                error =
                    quotedInput(args[static_cast<std::size_t>(k)]) + " is not a colour component";
                return std::nullopt;
            }
            // Too large or negative values are clamped, so rgb(300 0 0) is plain red.
            v[k] = std::clamp(*c, 0.0, 1.0);
        }
        return CssColor{{v[0], v[1], v[2], a}, true};
    }
    if (function == "hsl" || function == "hsla") {
        const std::optional<double> h = hueDegrees(args[0]);
        // With 100 for both scales, "50%" and a bare "50" each give 0.5.
        const std::optional<double> s = component(args[1], 100, 100);
        const std::optional<double> l = component(args[2], 100, 100);
        if (!h || !s || !l) {
            error = quotedInput(text) + " is not an hsl() colour";
            return std::nullopt;
        }
        // Only saturation and lightness are clamped; the hue may be any angle, as hslToRgb wraps
        // it.
        return CssColor{hslToRgb(*h, std::clamp(*s, 0.0, 1.0), std::clamp(*l, 0.0, 1.0), a), true};
    }
    if (function == "oklab" || function == "oklch") {
        const std::optional<double> l = component(args[0], 1, 1);
        // For the two axes and the chroma 100% means 0.4, while for lightness it means 1.
        const std::optional<double> b1 = component(args[1], 1, 0.4);
        // h holds the third argument in either form: the b axis for oklab, an angle in degrees for
        // oklch.
        const std::optional<double> h =
            function == "oklab" ? component(args[2], 1, 0.4) : hueDegrees(args[2]);
        if (!l || !b1 || !h) {
            error = quotedInput(text) + " is not an " + function + "() colour";
            return std::nullopt;
        }
        Lab lab{*l, *b1, *h};
        if (function == "oklch") {
            // oklch gives the two axes as a length and an angle: chroma 0.1 at 90 degrees becomes
            // a near 0 and b = 0.1.
            const double radians = *h * std::numbers::pi / 180;
            lab = {*l, *b1 * std::cos(radians), *b1 * std::sin(radians)};
        }
        // Lightness and axes were not limited above; fromOklab clips what lies outside sRGB.
        return CssColor{fromOklab(lab, a), false};
    }
    // Reached only with a valid number of arguments and a readable alpha, since those faults are
    // reported first.
    error = quotedInput(function + "()") + " is not a colour function this reader knows";
    return std::nullopt;
}

} // namespace tintaro::host::gradient
