// What the gradient readers' fuzz targets check: a refusal says what and
// where; an accepted gradient has finite samples within 0..1 and its stops
// in order. (The fit is left out: its search takes too long per input.)
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "host/gradient/source.h"

namespace tintaro::fuzz {

inline bool unit(double v) { return std::isfinite(v) && v >= 0 && v <= 1; }

inline void checkGradient(const host::Result<host::gradient::Source> &source) {
    if (!source) {
        require(!source.error().message.empty(), "a refusal without a reason");
        return;
    }
    for (const host::gradient::Rgba &c : source->samples)
        require(unit(c.r) && unit(c.g) && unit(c.b) && unit(c.a), "a sample outside 0..1");
    if (!source->linearStops) return;
    double previous = 0;
    for (const host::gradient::Stop &s : *source->linearStops) {
        require(unit(s.position) && s.position >= previous, "stops out of order");
        previous = s.position;
    }
}

} // namespace tintaro::fuzz
