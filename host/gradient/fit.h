// Fitting a densely evaluated gradient to the module's spectrum: up to six
// points at integer positions 0..100 with 8-bit colours, chosen so that the
// worst visible OKLab distance between the table the module builds from them
// and the source, entry by entry, is as small as the search finds. The
// positions are searched exactly (a minimax over every choice, a hard edge
// taken as two points at one position, the knot colours being the source's
// own), then the colours and positions are refined one step at a time on the
// real table. Opacity and value spectra are fitted alike on a 0..1 scale.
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
// A band the fit keeps stays within this distance of the source.
inline constexpr double keptDistance = 0.03;
inline constexpr int lostGap = 4;
// An entry this transparent or more shows nothing: its colour does not count.
inline constexpr double invisibleAlpha = 1.0 / 255;

struct FitPoint {
    int position = 0;             // 0..100
    std::array<uint8_t, 3> rgb{}; // a scalar point holds its value in all three
};

// A band of the source the fit lost: a run of entries first..last
// (inclusive) farther than noticeableDistance from the source (runs fewer
// than lostGap entries apart counting as one) whose worst distance is beyond
// keptDistance.
struct LostBand {
    int first = 0, last = 0;
    double worst = 0;
};

// Points by rising position (two at one position make a step), and how far
// their table is from the source. Distances are weighted by the source's
// alpha on the OKLab and value scales, entries at alpha <= invisibleAlpha not
// counting; the mean is over the weights.
struct ChannelFit {
    std::vector<FitPoint> points;
    double worst = 0;
    double mean = 0;
    int aboveNoticeable = 0; // entries farther than noticeableDistance
    std::vector<LostBand> lost;
};

// oklab: colours; alpha: the source's opacity; value: a grey held in the
// samples' r, fitted as a scalar like alpha but weighted by visibility.
enum class Scale { oklab, alpha, value };

// What the artist steers: the point budget (2..6), positions that must hold
// a point, and a weight per entry (1 by default) on the fit's objective.
struct FitOptions {
    int maxPoints = pointCount;
    std::vector<int> keep;
    std::array<double, tableSize> weight = [] {
        std::array<double, tableSize> w{};
        w.fill(1);
        return w;
    }();
};

// Fits one scale with at most maxPoints points. Fewer are used when they
// already give the source exactly; colours within one level of the source's
// own colour at their entry take it exactly; points that add nothing to the
// table (an end point or a step repeating its neighbour's colour, the middle
// one of three alike) are merged, unless kept.
ChannelFit fitSamples(const Samples &samples, Scale scale, const FitOptions &options);
ChannelFit fitSamples(const Samples &samples, Scale scale, int maxPoints);

// The error of given points against the source, for stops taken as they are.
ChannelFit measurePoints(const Samples &samples, Scale scale, std::vector<FitPoint> points);

// The six points a key holds for a fit: active, by falling position as the
// default key has them (the table's order of a step follows), the unused
// ones inactive and black at position 0.
std::array<SpectrumPoint, pointCount> keyPoints(const ChannelFit &fit);

// The table a fit gives on its scale.
Table fitTable(const ChannelFit &fit, Scale scale);

// The distance of one table entry from the source at e, unweighted, and the
// weight visibility gives entry e on the scale.
double entryDistance(const Samples &samples, Scale scale, int e,
                     const std::array<uint8_t, 3> &entry);
double visibility(const Samples &samples, Scale scale, int e);

// Whether the source's opacity is 1 everywhere.
bool opaque(const Samples &samples);

} // namespace tintaro::host::gradient
