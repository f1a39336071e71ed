// The spectrum rule of rules/spectrum_table.h in the host's terms: tables and
// point sets as arrays, and the points of a key read and written.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/settings_model.h"
#include "rules/spectrum_table.h"

namespace tintaro::host::gradient {

using Table = std::array<std::array<uint8_t, 3>, tableSize>;

// The table entry of a position 0..100: position * 255 / 100, truncated.
constexpr int entryOf(int position) {
    return tableEntry(static_cast<uint8_t>(std::clamp(position, 0, int{maxPosition})));
}

// The points of spectrum s of key.
std::array<SpectrumPoint, pointCount> pointsOf(const MorphKey &key, int spectrum);
void setPoints(MorphKey &key, int spectrum, const std::array<SpectrumPoint, pointCount> &points);

// The table the module renders spectrum s of these points with
// (buildSpectrumTable).
Table spectrumTable(int spectrum, const std::array<SpectrumPoint, pointCount> &points);

// The active points in the order the table uses them (orderActivePoints).
int activeOrder(const std::array<SpectrumPoint, pointCount> &points,
                std::array<int, pointCount> &order);

} // namespace tintaro::host::gradient
