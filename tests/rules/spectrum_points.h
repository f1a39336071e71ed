// Small builders of spectrum points and morph keys for the tests of the
// spectrum rule and of render/.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/settings_model.h"
#include "rules/spectrum_table.h"

namespace tintaro::test {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &) const = default;
};

// Point j of a spectrum: position, colour, active flag.
struct PointSpec {
    uint8_t position;
    Rgb color;
    uint8_t active;
};

inline SpectrumPoint point(const PointSpec &spec) {
    return {spec.position, {spec.color.r, spec.color.g, spec.color.b}, spec.active};
}

// Six points: the given ones first, the rest inactive black at position 0.
inline void makePoints(std::initializer_list<PointSpec> specs,
                       SpectrumPoint (&points)[pointCount]) {
    int j = 0;
    for (const PointSpec &spec : specs)
        points[j++] = point(spec);
    for (; j < pointCount; ++j)
        points[j] = point({0, {0, 0, 0}, 0});
}

inline Rgb entryOf(const SpectrumTable &table, int e) {
    return {table[e][0], table[e][1], table[e][2]};
}

// Sets point j of spectrum s of key.
inline void setPoint(MorphKey &key, int s, int j, const PointSpec &spec) {
    key.positions[s][j] = spec.position;
    key.colors[s][j][0] = spec.color.r;
    key.colors[s][j][1] = spec.color.g;
    key.colors[s][j][2] = spec.color.b;
    key.active[s][j] = spec.active;
}

// Makes every point of every spectrum of key inactive black at position 0.
inline void clearKey(MorphKey &key) { std::memset(&key, 0, sizeof key); }

} // namespace tintaro::test
