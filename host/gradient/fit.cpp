#include "host/gradient/fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace tintaro::host::gradient {

namespace {

bool scalar(Scale scale) { return scale != Scale::oklab; }

// The source's scalar on a scalar scale: opacity, or the grey a value fit holds in r.
double scalarOf(const Rgba &c, Scale scale) {
    return std::clamp(scale == Scale::alpha ? c.a : c.r, 0.0, 1.0);
}

// The distance of a table entry from the source at e, on one scale, with
// the weight of each entry on the fit's objective.
class Metric {
  public:
    Metric(const Samples &samples, Scale scale, const std::array<double, tableSize> &weight,
           double tolerance)
        : scale_(scale), tolerance_(tolerance) {
        for (int e = 0; e < tableSize; ++e) {
            const Rgba &s = samples[e];
            lab_[e] = toOklab(s);
            scalar_[e] = scalarOf(s, scale);
            weight_[e] = visibility(samples, scale, e) * std::max(0.0, weight[e]);
            const uint8_t v = toByte(scalar_[e]);
            knot_[e] = scalar(scale)
                           ? std::array<uint8_t, 3>{v, v, v}
                           : std::array<uint8_t, 3>{toByte(s.r), toByte(s.g), toByte(s.b)};
        }
    }
    double operator()(int e, const std::array<uint8_t, 3> &c) const {
        const double d = scalar(scale_) ? std::abs(c[0] / 255.0 - scalar_[e])
                                        : distance(byteOklab(c[0], c[1], c[2]), lab_[e]);
        return weight_[e] * d;
    }
    // The colour a knot at entry e takes before refinement: the source's own.
    const std::array<uint8_t, 3> &knot(int e) const {
        return knot_[std::clamp(e, 0, tableSize - 1)];
    }
    Scale scale() const { return scale_; }
    // Entries farther than this count first in the objective.
    double tolerance() const { return tolerance_; }

  private:
    Scale scale_;
    double tolerance_;
    std::array<Lab, tableSize> lab_{};
    std::array<double, tableSize> scalar_{}, weight_{};
    std::array<std::array<uint8_t, 3>, tableSize> knot_{};
};

// The fit's objective: first the sum of the distances beyond a tolerance (so
// that a narrow feature no budget can hold weighs by its width and need not
// pull every point to it), then the worst distance, then the sum. An
// infinite tolerance leaves the minimax.
struct Score {
    double above = 0;
    double worst = 0, sum = 0;
    bool operator<(const Score &o) const {
        if (above != o.above) return above < o.above;
        return worst < o.worst || (worst == o.worst && sum < o.sum);
    }
};

constexpr int positions = maxPosition + 1;
constexpr double inf = std::numeric_limits<double>::infinity();

void add(Score &score, double d, double tolerance) {
    score.above += std::max(0.0, d - tolerance);
    score.worst = std::max(score.worst, d);
    score.sum += d;
}

Score combine(const Score &a, const Score &b) {
    return {a.above + b.above, std::max(a.worst, b.worst), a.sum + b.sum};
}

// A point of the search: its position and side. The right-hand point of a
// step (side 1) takes the source's colour just above its entry, and the
// entry itself belongs to the step's left-hand point, as the table has it.
struct Knot {
    int position = 0, side = 0;
    int entry() const { return entryOf(position); }
};

// The error of the entries a segment from knot a to a later position b
// covers, with the module's integer interpolation between the knots' colours.
// The colour of a step's right-hand point followed by a point at entry hi:
// the one the table's line from it to the next point passes through the
// source's colour just above the step with.
std::array<uint8_t, 3> rightColour(const Metric &metric, int lo, int hi) {
    const std::array<uint8_t, 3> &above = metric.knot(lo + 1), &next = metric.knot(hi);
    const int span = hi - lo;
    std::array<uint8_t, 3> c{};
    for (int k = 0; k < 3; ++k)
        c[k] = static_cast<uint8_t>(std::clamp(
            static_cast<int>(std::lround((above[k] * span - next[k]) / double(span - 1))), 0, 255));
    return c;
}

Score segmentScore(const Metric &metric, Knot a, int b) {
    const int lo = a.entry(), hi = entryOf(b), span = hi - lo;
    const std::array<uint8_t, 3> ca = a.side == 1 ? rightColour(metric, lo, hi) : metric.knot(lo);
    const std::array<uint8_t, 3> &cb = metric.knot(hi);
    Score score;
    for (int e = lo + a.side; e <= hi; ++e) {
        std::array<uint8_t, 3> c = ca;
        if (e > lo)
            for (int k = 0; k < 3; ++k)
                c[k] = static_cast<uint8_t>((cb[k] * (e - lo) + ca[k] * (hi - e)) / span);
        add(score, metric(e, c), metric.tolerance());
    }
    return score;
}

// The entries before the first knot or after the last, which repeat its colour.
Score endScore(const Metric &metric, Knot k, bool after) {
    const int e0 = k.entry();
    const std::array<uint8_t, 3> &c = metric.knot(e0 + k.side);
    Score score;
    for (int e = after ? e0 + 1 : 0; e < (after ? tableSize : e0); ++e)
        add(score, metric(e, c), metric.tolerance());
    return score;
}

// The knots' states: position * 2 + side.
constexpr int states = positions * 2;
constexpr std::size_t state(int position, int side) {
    return static_cast<std::size_t>(position) * 2 + static_cast<std::size_t>(side);
}

// The score of every segment from a knot state to a later position.
std::vector<Score> segmentCosts(const Metric &metric) {
    std::vector<Score> cost(static_cast<std::size_t>(states) * positions, Score{inf, inf, inf});
    for (int s = 0; s < states; ++s) {
        const Knot a{s / 2, s % 2};
        if (a.side == 1 && a.position == maxPosition) continue;
        for (int b = a.position + 1; b < positions; ++b)
            cost[static_cast<std::size_t>(s) * positions + b] = segmentScore(metric, a, b);
    }
    return cost;
}

// The exact minimax over the knots of n points, the entries beyond the outer
// points repeating their colours as the table does. Every kept position
// holds a point.
std::vector<FitPoint> searchPositions(const Metric &metric, const std::vector<Score> &cost, int n,
                                      const std::vector<int> &keep, Score &best) {
    const int firstKeep = keep.empty() ? maxPosition : keep.front();
    const int lastKeep = keep.empty() ? 0 : keep.back();
    // Whether a segment from a to b passes over a kept position.
    const auto skipsKept = [&](int a, int b) {
        const auto it = std::upper_bound(keep.begin(), keep.end(), a);
        return it != keep.end() && *it < b;
    };
    std::vector<std::vector<Score>> dp(n, std::vector<Score>(states, Score{inf, inf, inf}));
    std::vector<std::vector<int>> from(n, std::vector<int>(states, -1));
    for (int a = 0; a <= firstKeep; ++a)
        dp[0][state(a, 0)] = endScore(metric, {a, 0}, false);
    for (int k = 1; k < n; ++k)
        for (int b = 0; b < positions; ++b) {
            for (int s = 0; s < b * 2; ++s) {
                if (dp[k - 1][s].worst == inf || skipsKept(s / 2, b)) continue;
                const Score c = cost[static_cast<std::size_t>(s) * positions + b];
                if (c.worst == inf) continue;
                const Score total = combine(dp[k - 1][s], c);
                if (total < dp[k][state(b, 0)])
                    dp[k][state(b, 0)] = total, from[k][state(b, 0)] = s;
            }
            // A step: a second point where the one before stands.
            if (b < maxPosition && dp[k - 1][state(b, 0)].worst != inf)
                dp[k][state(b, 1)] = dp[k - 1][state(b, 0)], from[k][state(b, 1)] = b * 2;
        }
    best = Score{inf, inf, inf};
    int last = -1;
    for (int s = 0; s < states; ++s) {
        if (dp[n - 1][s].worst == inf || s / 2 < lastKeep) continue;
        const Score total = combine(dp[n - 1][s], endScore(metric, {s / 2, s % 2}, true));
        if (total < best) best = total, last = s;
    }
    std::vector<FitPoint> points(static_cast<std::size_t>(n));
    for (int k = n - 1, s = last; k >= 0 && s >= 0; s = from[k][s], --k) {
        const Knot knot{s / 2, s % 2};
        const auto i = static_cast<std::size_t>(k);
        points[i] = {knot.position, metric.knot(knot.entry() + knot.side)};
        if (knot.side == 1 && i + 1 < points.size())
            points[i].rgb = rightColour(metric, knot.entry(), entryOf(points[i + 1].position));
    }
    return points;
}

Score tableScore(const Metric &metric, const std::vector<FitPoint> &points) {
    ChannelFit fit;
    fit.points = points;
    const Table table = fitTable(fit, metric.scale());
    Score score;
    for (int e = 0; e < tableSize; ++e)
        add(score, metric(e, table[e]), metric.tolerance());
    return score;
}

bool secondOfStep(const std::vector<FitPoint> &points, std::size_t i) {
    return i > 0 && points[i - 1].position == points[i].position;
}

bool kept(const std::vector<int> &keep, int position) {
    return std::binary_search(keep.begin(), keep.end(), position);
}

// Single steps of one colour component (or the scalar) and of the positions
// of the points that are not kept (a step's two points move together), each
// kept when the table's score falls.
void refine(const Metric &metric, std::vector<FitPoint> &points, const std::vector<int> &keep) {
    Score score = tableScore(metric, points);
    const auto attempt = [&](std::vector<FitPoint> &&trial) {
        const Score s = tableScore(metric, trial);
        if (!(s < score)) return false;
        score = s, points = std::move(trial);
        return true;
    };
    const int components = scalar(metric.scale()) ? 1 : 3;
    for (int pass = 0; pass < 400; ++pass) {
        bool improved = false;
        for (std::size_t i = 0; i < points.size(); ++i) {
            for (int c = 0; c < components; ++c)
                for (int step : {-1, 1}) {
                    while (true) {
                        const int value = points[i].rgb[c] + step;
                        if (value < 0 || value > 255) break;
                        std::vector<FitPoint> trial = points;
                        if (components == 1)
                            trial[i].rgb.fill(static_cast<uint8_t>(value));
                        else
                            trial[i].rgb[c] = static_cast<uint8_t>(value);
                        if (!attempt(std::move(trial))) break;
                        improved = true;
                    }
                }
            if (secondOfStep(points, i) || kept(keep, points[i].position)) continue;
            const std::size_t end =
                i + 1 < points.size() && points[i + 1].position == points[i].position ? i + 2
                                                                                      : i + 1;
            for (int step : {-1, 1}) {
                const int p = points[i].position + step;
                const int low = i == 0 ? -1 : points[i - 1].position;
                const int high = end == points.size() ? maxPosition + 1 : points[end].position;
                if (p <= low || p >= high || (end == i + 2 && p >= maxPosition)) continue;
                std::vector<FitPoint> trial = points;
                for (std::size_t j = i; j < end; ++j)
                    trial[j].position = p;
                improved = attempt(std::move(trial)) || improved;
            }
        }
        if (!improved) break;
    }
}

// A colour within one level of the source's own at the point's entry takes
// it (for a step's right-hand point, the colour its line starts from).
void snap(const Metric &metric, std::vector<FitPoint> &points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        const int e = entryOf(points[i].position);
        std::array<uint8_t, 3> own = metric.knot(e);
        if (secondOfStep(points, i))
            own = i + 1 < points.size() ? rightColour(metric, e, entryOf(points[i + 1].position))
                                        : metric.knot(e + 1);
        bool near = true;
        for (int c = 0; c < 3; ++c)
            near = near && std::abs(points[i].rgb[c] - own[c]) <= 1;
        if (near) points[i].rgb = own;
    }
}

// Drops the points the table does not need: the second point of a step of
// one colour, an end point of its neighbour's colour, the middle one of
// three alike. Kept positions stay.
void merge(std::vector<FitPoint> &points, const std::vector<int> &keep) {
    for (bool changed = true; changed && points.size() > 1;) {
        changed = false;
        for (std::size_t i = 0; i < points.size() && !changed; ++i) {
            const bool sameAsBefore = i > 0 && points[i - 1].rgb == points[i].rgb;
            const bool sameAsAfter = i + 1 < points.size() && points[i + 1].rgb == points[i].rgb;
            const bool step = secondOfStep(points, i) && sameAsBefore;
            const bool end = (i == 0 && sameAsAfter) || (i + 1 == points.size() && sameAsBefore);
            const bool middle = sameAsBefore && sameAsAfter;
            if ((step || end || middle) && (step || !kept(keep, points[i].position))) {
                points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
            }
        }
    }
}

} // namespace

double visibility(const Samples &samples, Scale scale, int e) {
    if (scale == Scale::alpha) return 1;
    const double a = samples[e].a;
    return std::isfinite(a) && a > invisibleAlpha ? std::min(a, 1.0) : 0;
}

double entryDistance(const Samples &samples, Scale scale, int e,
                     const std::array<uint8_t, 3> &entry) {
    if (scalar(scale)) return std::abs(entry[0] / 255.0 - scalarOf(samples[e], scale));
    return distance(byteOklab(entry[0], entry[1], entry[2]), toOklab(samples[e]));
}

Table fitTable(const ChannelFit &fit, Scale scale) {
    const int spectrum = scale == Scale::alpha ? channelCount : scale == Scale::value ? 1 : 0;
    return spectrumTable(spectrum, keyPoints(fit));
}

ChannelFit measurePoints(const Samples &samples, Scale scale, std::vector<FitPoint> points) {
    ChannelFit fit;
    fit.points = std::move(points);
    const Table table = fitTable(fit, scale);
    double sum = 0, visible = 0;
    std::optional<LostBand> band;
    const auto close = [&] {
        if (band && band->worst > keptDistance) fit.lost.push_back(*band);
        band.reset();
    };
    for (int e = 0; e < tableSize; ++e) {
        const double w = visibility(samples, scale, e);
        double d = w * entryDistance(samples, scale, e, table[e]);
        if (!std::isfinite(d)) d = 1; // a broken sample counts as the worst, never as a NaN
        fit.worst = std::max(fit.worst, d);
        sum += d;
        visible += w > 0 ? 1 : 0;
        if (d <= noticeableDistance) continue;
        ++fit.aboveNoticeable;
        // Runs a few entries apart are one band.
        if (band && e - band->last > lostGap) close();
        if (!band) band = LostBand{e, e, d};
        band->last = e, band->worst = std::max(band->worst, d);
    }
    close();
    fit.mean = visible > 0 ? sum / visible : 0;
    return fit;
}

// The widest run of entries farther than keptDistance: what a choice of
// points loses of the source's bands.
int widestLoss(const Samples &samples, Scale scale, const ChannelFit &fit) {
    const Table table = fitTable(fit, scale);
    int widest = 0;
    for (int e = 0, run = 0; e < tableSize; ++e) {
        const double d = visibility(samples, scale, e) * entryDistance(samples, scale, e, table[e]);
        run = d > keptDistance ? run + 1 : 0;
        widest = std::max(widest, run);
    }
    return widest;
}

ChannelFit fitSamples(const Samples &samples, Scale scale, const FitOptions &options) {
    std::vector<int> keep = options.keep;
    for (int &p : keep)
        p = std::clamp(p, 0, maxPosition);
    std::sort(keep.begin(), keep.end());
    keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
    const int most = std::clamp(std::max(options.maxPoints, static_cast<int>(keep.size())),
                                minFitPoints, pointCount);
    // The minimax first. Where it leaves a band a tenth wide or more farther
    // than keptDistance (it chases a narrow feature the budget cannot hold),
    // the fits that first keep the distances within a tolerance: of those
    // that keep every such band, the one with the least worst distance;
    // when none does, the minimax.
    std::optional<ChannelFit> minimax, best;
    for (double tolerance : {inf, noticeableDistance, keptDistance, 2.5 * noticeableDistance}) {
        const Metric metric(samples, scale, options.weight, tolerance);
        const std::vector<Score> cost = segmentCosts(metric);
        std::vector<FitPoint> points;
        for (int n = std::max(minFitPoints, static_cast<int>(keep.size())); n <= most; ++n) {
            Score score;
            points = searchPositions(metric, cost, n, keep, score);
            if (score.worst == 0) break; // exact with fewer points: keep them
        }
        refine(metric, points, keep);
        snap(metric, points);
        merge(points, keep);
        ChannelFit fit = measurePoints(samples, scale, std::move(points));
        const bool keepsBands = widestLoss(samples, scale, fit) < tableSize / 10;
        if (!minimax) {
            if (keepsBands) return fit;
            minimax = std::move(fit);
            continue;
        }
        if (keepsBands && (!best || fit.worst < best->worst)) best = std::move(fit);
    }
    if (!best) best = std::move(minimax);
    return *best;
}

ChannelFit fitSamples(const Samples &samples, Scale scale, int maxPoints) {
    FitOptions options;
    options.maxPoints = maxPoints;
    return fitSamples(samples, scale, options);
}

std::array<SpectrumPoint, pointCount> keyPoints(const ChannelFit &fit) {
    std::array<SpectrumPoint, pointCount> out{};
    const std::size_t n = std::min(fit.points.size(), static_cast<std::size_t>(pointCount));
    for (std::size_t j = 0; j < n; ++j) {
        // Reverses the order: points at 0, 40 and 100 fill the first three slots as 100, 40 and 0,
        // and the remaining slots stay zeroed and inactive.
        const FitPoint &p = fit.points[n - 1 - j];
        // Clamped before narrowing, since a larger int would wrap in a byte.
        out[j].position = static_cast<uint8_t>(std::clamp(p.position, 0, maxPosition));
        for (int c = 0; c < 3; ++c)
            out[j].color[c] = p.rgb[c];
        out[j].active = 1;
    }
    return out;
}

bool opaque(const Samples &samples) {
    return std::all_of(samples.begin(), samples.end(), [](const Rgba &c) { return c.a >= 1; });
}

} // namespace tintaro::host::gradient
