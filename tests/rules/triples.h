// The HSV conversions of rules/hsv.h on triples, for tests.
#pragma once

#include <cstdint>
#include <ostream>

#include "rules/hsv.h"

namespace tintaro::test {

struct Triple {
    int32_t a, b, c;
    bool operator==(const Triple &) const = default;
};

inline void PrintTo(const Triple &t, std::ostream *os) {
    *os << "(" << t.a << ", " << t.b << ", " << t.c << ")";
}

inline Triple toHsv(Triple rgb) {
    rgbToHsv(rgb.a, rgb.b, rgb.c);
    return rgb;
}

inline Triple toRgb(Triple hsv) {
    hsvToRgb(hsv.a, hsv.b, hsv.c);
    return hsv;
}

} // namespace tintaro::test
