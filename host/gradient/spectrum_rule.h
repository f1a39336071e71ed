// The module's rule for turning six spectrum points into a 256-entry table,
// as the contract shows it (the host may not link the module's code). A test
// holds this copy equal to the tables the module evaluates with.
#pragma once

#include <array>
#include <cstdint>

#include "core/settings_model.h"

namespace tintaro::host::gradient {

using Table = std::array<std::array<uint8_t, 3>, tableSize>;

// The table entry of a position: position * 255 / 100, truncated, a
// position above 100 counting as 100.
constexpr int entryOf(int position) {
    return (position > maxPosition ? maxPosition : position) * (tableSize - 1) / maxPosition;
}

// The points of spectrum s of key.
std::array<SpectrumPoint, pointCount> pointsOf(const MorphKey &key, int spectrum);
void setPoints(MorphKey &key, int spectrum, const std::array<SpectrumPoint, pointCount> &points);

// The active points by falling position (active flag 1 only, positions above
// 100 as 100; ties in the module's order), then the table between them:
// integer interpolation, truncated, the ends repeating the outer points.
// Without an active point a colour spectrum is black and an alpha one white.
Table spectrumTable(int spectrum, const std::array<SpectrumPoint, pointCount> &points);

// The active points in the order the table uses them (falling position).
int activeOrder(const std::array<SpectrumPoint, pointCount> &points,
                std::array<int, pointCount> &order);

} // namespace tintaro::host::gradient
