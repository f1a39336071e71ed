// The ranges the settings are meant to hold, as the panel's controls make
// them. Scene and preset JSON keep a value outside its range (so exact
// preset round trips hold) and warn; docs/scenes.md lists the same ranges.
#pragma once

#include <cstdint>

namespace tintaro::host::ranges {

struct Whole {
    int64_t min, max;
};
struct Real {
    double min, max;
};

inline constexpr Whole position{0, 100};       // spectrum point, 100 = table entry 255
inline constexpr Whole percent{0, 100};        // texture and edge opacity
inline constexpr Real edgeThreshold{0.0, 1.0}; // a facing cosine
inline constexpr Real tension{-1.0, 1.0};
inline constexpr Real continuity{-1.0, 1.0};
inline constexpr Whole bias{-100, 100}; // hundredths

} // namespace tintaro::host::ranges
