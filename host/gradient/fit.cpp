/*
 * Turns 256 samples into a few spectrum points in two stages that share one read-only Metric.
 * fitSamples first prices each pair of positions with segmentCosts, and searchPositions then
 * chains those prices by dynamic programming for a growing number of points. refine takes the
 * result and changes it step by step, scoring the full table from spectrumTable each time.
 * measurePoints computes the reported errors from that same table, so it must run after the last
 * change to the points. Candidates are compared as a Score, by largest error first and total error
 * second.
 */
#include "host/gradient/fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tintaro::host::gradient {

namespace {

// The distance of a table entry from the source at e, on one scale.
class Metric {
  public:
    // Converts the source once, because the search and the refinement ask for distances to the
    // same entries many times. On the alpha scale a knot holds the opacity byte three times, so
    // the same interpolation code serves both scales.
    Metric(const Samples &samples, Scale scale) : scale_(scale) {
        for (int e = 0; e < tableSize; ++e) {
            lab_[e] = toOklab(samples[e]);
            alpha_[e] = std::clamp(samples[e].a, 0.0, 1.0);
            const Rgba &s = samples[e];
            knot_[e] = scale == Scale::alpha
                           ? std::array<uint8_t, 3>{toByte(s.a), toByte(s.a), toByte(s.a)}
                           : std::array<uint8_t, 3>{toByte(s.r), toByte(s.g), toByte(s.b)};
        }
    }
    double operator()(int e, const std::array<uint8_t, 3> &c) const {
        if (scale_ == Scale::alpha) return std::abs(c[0] / 255.0 - alpha_[e]);
        return distance(byteOklab(c[0], c[1], c[2]), lab_[e]);
    }
    // The colour a knot at entry e takes before refinement: the source's own.
    const std::array<uint8_t, 3> &knot(int e) const { return knot_[e]; }
    Scale scale() const { return scale_; }

  private:
    Scale scale_;
    std::array<Lab, tableSize> lab_{};
    std::array<double, tableSize> alpha_{};
    std::array<std::array<uint8_t, 3>, tableSize> knot_{};
};

struct Score {
    double worst = 0, sum = 0;
    // The sum only breaks ties: a worst of 0.02 with sum 3 beats a worst of 0.03 with sum 1.
    bool operator<(const Score &o) const {
        return worst < o.worst || (worst == o.worst && sum < o.sum);
    }
};

constexpr int positions = maxPosition + 1;

// The error of the entries a..b of one segment, with the module's integer
// interpolation between the two knots' colours.
Score segmentScore(const Metric &metric, int a, int b, const std::array<uint8_t, 3> &ca,
                   const std::array<uint8_t, 3> &cb) {
    // Two close positions may share an entry, making span 0; the loop then visits only lo, where
    // ca is used unchanged and nothing is divided. Elsewhere the division truncates: halfway
    // between 0 and 255 is 127.
    const int lo = entryOf(a), hi = entryOf(b), span = hi - lo;
    Score score;
    for (int e = lo; e <= hi; ++e) {
        std::array<uint8_t, 3> c = ca;
        if (e > lo)
            for (int k = 0; k < 3; ++k)
                c[k] = static_cast<uint8_t>((cb[k] * (e - lo) + ca[k] * (hi - e)) / span);
        const double d = metric(e, c);
        score.worst = std::max(score.worst, d);
        score.sum += d;
    }
    return score;
}

// Scores the points by the table the module's rule builds from them, counting each entry once. It
// costs more than adding up segment prices, but it can judge colours that are not the source's
// own.
Score tableScore(const Metric &metric, const std::vector<FitPoint> &points, int spectrum) {
    ChannelFit fit;
    fit.points = points;
    const Table table = spectrumTable(spectrum, keyPoints(fit));
    Score score;
    for (int e = 0; e < tableSize; ++e) {
        const double d = metric(e, table[e]);
        score.worst = std::max(score.worst, d);
        score.sum += d;
    }
    return score;
}

// Refinement and final measurement both take the index from here, so they work on the same kind of
// table.
int spectrumFor(Scale scale) { return scale == Scale::alpha ? channelCount : 0; }

// The score of every segment a..b, knots taking the source's colours.
std::vector<Score> segmentCosts(const Metric &metric) {
    // A flat square indexed by a * positions + b. Only pairs with a < b are filled; the others
    // stay at a zero score, so a reader must not use them. Prices do not depend on the number of
    // points and are reused for each n.
    std::vector<Score> cost(static_cast<std::size_t>(positions) * positions);
    for (int a = 0; a < positions; ++a)
        for (int b = a + 1; b < positions; ++b)
            cost[a * positions + b] =
                segmentScore(metric, a, b, metric.knot(entryOf(a)), metric.knot(entryOf(b)));
    return cost;
}

// The score of the entries before the first point (from) or after the last
// (from > 0), which repeat that point's colour.
Score endScore(const Metric &metric, int position, bool after) {
    // The point's own entry is left out, as the segment that starts or ends there already counts
    // it.
    const int e0 = entryOf(position);
    const std::array<uint8_t, 3> &c = metric.knot(e0);
    Score score;
    for (int e = after ? e0 + 1 : 0; e < (after ? tableSize : e0); ++e) {
        const double d = metric(e, c);
        score.worst = std::max(score.worst, d);
        score.sum += d;
    }
    return score;
}

Score combine(const Score &a, const Score &b) {
    return {std::max(a.worst, b.worst), a.sum + b.sum};
}

// The exact minimax over the positions of n points, the entries beyond the
// outer points repeating their colours as the table does.
std::vector<FitPoint> searchPositions(const Metric &metric, const std::vector<Score> &cost, int n,
                                      Score &best) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // dp[k][b] is the best score of the entries up to position b with k + 1 points, the last of
    // them at b, and from remembers the position before it. Infinity marks combinations not
    // reached.
    std::vector<std::vector<Score>> dp(n, std::vector<Score>(positions, Score{inf, inf}));
    std::vector<std::vector<int>> from(n, std::vector<int>(positions, -1));
    for (int a = 0; a < positions; ++a)
        dp[0][a] = endScore(metric, a, false);
    // Positions are distinct and rising, so point k cannot lie below position k. The strict
    // comparison keeps the lowest predecessor on a tie.
    for (int k = 1; k < n; ++k)
        for (int b = k; b < positions; ++b)
            for (int a = k - 1; a < b; ++a) {
                if (dp[k - 1][a].worst == inf) continue;
                const Score s = combine(dp[k - 1][a], cost[a * positions + b]);
                if (s < dp[k][b]) dp[k][b] = s, from[k][b] = a;
            }
    best = Score{inf, inf};
    int last = maxPosition;
    // The entries after the last point are added only now, since they depend on where the chain
    // ends.
    for (int b = n - 1; b < positions; ++b) {
        if (dp[n - 1][b].worst == inf) continue;
        const Score s = combine(dp[n - 1][b], endScore(metric, b, true));
        if (s < best) best = s, last = b;
    }
    std::vector<FitPoint> points(static_cast<std::size_t>(n));
    // Walks the chain backwards. The predecessor has to be read before k is lowered, as it belongs
    // to the row of the current point; for the first point it is -1 and the loop ends.
    for (int k = n - 1, p = last; k >= 0; p = from[k][p], --k)
        points[static_cast<std::size_t>(k)] = {p, metric.knot(entryOf(p))};
    return points;
}

// Single steps of one colour component (or the alpha value) and of the
// interior positions, each kept when the table's score falls.
void refine(const Metric &metric, std::vector<FitPoint> &points) {
    const int spectrum = spectrumFor(metric.scale());
    Score score = tableScore(metric, points, spectrum);
    // Only a strictly better trial replaces the points, so the score falls with each accepted step
    // and equal alternatives cannot alternate forever.
    const auto attempt = [&](std::vector<FitPoint> &&trial) {
        const Score s = tableScore(metric, trial, spectrum);
        if (!(s < score)) return false;
        score = s, points = std::move(trial);
        return true;
    };
    const int components = metric.scale() == Scale::alpha ? 1 : 3;
    for (int pass = 0; pass < 400; ++pass) {
        bool improved = false;
        for (std::size_t i = 0; i < points.size(); ++i) {
            for (int c = 0; c < components; ++c)
                for (int step : {-1, 1}) {
                    while (true) {
                        // Computed as int, so that -1 and 256 are seen and refused before the cast
                        // to a byte could wrap them.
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
            for (int step : {-1, 1}) {
                const int p = points[i].position + step;
                // The first and last points may move too, bounded by -1 and maxPosition + 1 in
                // place of a neighbour. Staying strictly between neighbours keeps the points
                // distinct and in order.
                const int low = i == 0 ? -1 : points[i - 1].position;
                const int high = i + 1 == points.size() ? maxPosition + 1 : points[i + 1].position;
                if (p <= low || p >= high) continue;
                std::vector<FitPoint> trial = points;
                trial[i].position = p;
                // The attempt stands before the || so that it runs even when an earlier step has
                // already improved the score.
                improved = attempt(std::move(trial)) || improved;
            }
        }
        if (!improved) break;
    }
}

} // namespace

// Leaves the points as given; they must be in rising order because keyPoints reverses them.
ChannelFit measurePoints(const Samples &samples, Scale scale, std::vector<FitPoint> points) {
    const Metric metric(samples, scale);
    ChannelFit fit;
    fit.points = std::move(points);
    const Table table = spectrumTable(spectrumFor(scale), keyPoints(fit));
    double sum = 0;
    for (int e = 0; e < tableSize; ++e) {
        const double d = metric(e, table[e]);
        fit.worst = std::max(fit.worst, d);
        sum += d;
        // A distance of exactly the threshold is not counted.
        fit.aboveNoticeable += d > noticeableDistance ? 1 : 0;
    }
    fit.mean = sum / tableSize;
    return fit;
}

ChannelFit fitSamples(const Samples &samples, Scale scale, int maxPoints) {
    maxPoints = std::clamp(maxPoints, minFitPoints, pointCount);
    const Metric metric(samples, scale);
    const std::vector<Score> cost = segmentCosts(metric);
    std::vector<FitPoint> points;
    // Each count is searched afresh, not grown from the previous result. If no count is exact, the
    // points of the largest one go on to refinement.
    for (int n = minFitPoints; n <= maxPoints; ++n) {
        Score score;
        points = searchPositions(metric, cost, n, score);
        if (score.worst == 0) break; // exact with fewer points: keep them
    }
    refine(metric, points);
    return measurePoints(samples, scale, std::move(points));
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
