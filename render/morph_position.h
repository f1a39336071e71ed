// Where between the morph keys a frame lies.
#pragma once

#include <cstdint>

namespace tintaro {

struct MorphPosition {
    int32_t lower; // key index, weight 1 - fraction
    int32_t upper; // key index, weight fraction
    double fraction;
};

// From the morph envelope's value m and the instance's key count: m is
// clamped to 0 .. keyCount - 1 (NaN counts as 0); a whole number uses that
// key alone, anything else the keys either side. fraction is m up to 1 and
// m's fractional part above, 1.0 for a whole m above 0. Both indices are
// always below keyCount, which itself is taken as 1..maxMorphKeys.
MorphPosition morphPosition(double m, int32_t keyCount);

} // namespace tintaro
