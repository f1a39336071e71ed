// One spectrum definition (six points) turned into its 256-entry table: the
// rule that the module renders with and the host's gradient tools show and fit.
#pragma once

#include <cstdint>

#include "core/settings_model.h"

namespace tintaro {

// 256 entries of R, G, B; entry x serves source value x.
using SpectrumTable = uint8_t[tableSize][3];

// The table entry a point at position sits at: position * 255 / 100, a
// position above 100 counting as 100 so that it stays within the table.
constexpr int tableEntry(uint8_t position) {
    return (position > maxPosition ? maxPosition : position) * (tableSize - 1) / maxPosition;
}

// Copies point j = 0..5 of spectrum 0..11 of key into points[j].
void gatherPoints(const MorphKey &key, int spectrum, SpectrumPoint (&points)[pointCount]);

// Fills order with the indices of the six points: the active ones first, by
// falling position, then the inactive ones; returns the number of active
// points. Only an active flag of 1 counts, and a position above 100 counts
// as 100. Points sharing a position keep the order that two exchange passes
// (positions, then activity) leave them in; the table and the panel's
// spectrum view both follow this order.
int orderActivePoints(const SpectrumPoint (&points)[pointCount], int (&order)[pointCount]);

// Writes every byte of table from the six points of spectrum 0..11: the
// active points, by falling position, sit at entry position * 255 / 100; the
// entries between two of them are interpolated in integers (truncated), and
// those above the highest and below the lowest repeat its colour. Without
// an active point a colour spectrum (< 6) is all black, an alpha spectrum
// all white. Pure; no allocation.
void buildSpectrumTable(int spectrum, const SpectrumPoint (&points)[pointCount],
                        SpectrumTable &table);

} // namespace tintaro
