// Fitting a densely evaluated gradient to the module's spectrum: up to six
// points at integer positions 0..100 with 8-bit colours, chosen so that the
// worst OKLab distance between the table the module builds from them and the
// source, entry by entry, is as small as the search finds. The positions are
// searched exactly (a minimax over every choice, the knot colours being the
// source's own), then the colours and positions are refined one step at a
// time on the real table. Opacity is fitted alike on its own 0..1 scale.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/settings_model.h"
#include "host/gradient/colour.h"
#include "host/gradient/spectrum_rule.h"

namespace tintaro::host::gradient {

// The source sampled at each table entry e, at e / 255.
using Samples = std::array<Rgba, tableSize>;

inline constexpr int minFitPoints = 2;
// The error that CSS Color 4 takes as just noticeable.
inline constexpr double noticeableDistance = 0.02;

struct FitPoint {
    int position = 0;             // 0..100
    std::array<uint8_t, 3> rgb{}; // an alpha point holds its value in all three
};

// Points by rising position, and how far their table is from the source.
struct ChannelFit {
    std::vector<FitPoint> points;
    double worst = 0; // the largest distance over the 256 entries
    double mean = 0;
    int aboveNoticeable = 0; // entries farther than noticeableDistance
};

enum class Scale { oklab, alpha };

// Fits colour (the OKLab scale) or opacity (the alpha scale, distances in
// alpha units) with at most maxPoints points (2..6). Fewer are used when
// they already give the source exactly.
ChannelFit fitSamples(const Samples &samples, Scale scale, int maxPoints);

// The error of given points against the source, for stops taken as they are.
ChannelFit measurePoints(const Samples &samples, Scale scale, std::vector<FitPoint> points);

// The six points a key holds for a fit: active, by falling position as the
// default key has them, the unused ones inactive and black at position 0.
std::array<SpectrumPoint, pointCount> keyPoints(const ChannelFit &fit);

// Whether the source's opacity is 1 everywhere.
bool opaque(const Samples &samples);

} // namespace tintaro::host::gradient
