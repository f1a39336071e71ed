#include "render/morph_position.h"

#include <cmath>

#include "core/settings_model.h"

namespace tintaro {

MorphPosition morphPosition(double m, int32_t keyCount) {
    if (keyCount < 1) keyCount = 1;
    if (keyCount > maxMorphKeys) keyCount = maxMorphKeys;
    if (!(m >= 0)) m = 0; // also NaN
    const double last = keyCount - 1;
    if (last < m) m = last;

    MorphPosition position;
    if (std::fmod(m, 1.0) == 0) {
        position.lower = position.upper = static_cast<int32_t>(m);
    } else {
        position.lower = static_cast<int32_t>(std::floor(m));
        position.upper = static_cast<int32_t>(std::ceil(m));
    }
    // The same as subtracting 1.0 while above 1: every step is exact here.
    position.fraction = m > 1.0 ? m - (std::ceil(m) - 1.0) : m;
    return position;
}

} // namespace tintaro
