// One spectrum definition (six points) turned into its 256-entry table.
#pragma once

#include "core/settings.h"

namespace tintaro {

// Copies point j = 0..5 of spectrum 0..11 of key into points[j].
void gatherPoints(const MorphKey &key, int spectrum, SpectrumPoint (&points)[pointCount]);

// Writes every byte of table from the six points of spectrum 0..11: the
// active points, by falling position, sit at entry position * 255 / 100; the
// entries between two of them are interpolated in integers (truncated), and
// those above the highest and below the lowest repeat its colour. Without
// an active point a colour spectrum (< 6) is all black, an alpha spectrum
// all white. Pure; no allocation.
void buildSpectrumTable(int spectrum, const SpectrumPoint (&points)[pointCount],
                        SpectrumTable &table);

} // namespace tintaro
