// The ranges of the morph keys' and envelope keys' fields, as the panel and
// the envelope editor make them; the saved fields' ranges are the settings
// table's. Scene and preset JSON keep a value outside its range (so exact
// preset round trips hold) and warn; docs/scenes.md lists the same ranges.
#pragma once

#include <cstdint>

#include "core/settings_model.h"

namespace tintaro::host::ranges {

struct Whole {
    int64_t min, max;
};
struct Real {
    double min, max;
};

inline constexpr Whole position{0, maxPosition}; // spectrum point, 100 = table entry 255
inline constexpr Real tension{-1.0, 1.0};
inline constexpr Real continuity{-1.0, 1.0};
inline constexpr Whole bias{-100, 100}; // hundredths

} // namespace tintaro::host::ranges
