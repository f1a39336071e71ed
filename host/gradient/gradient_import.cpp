/*
 * Turns a read gradient into the points of a channel's two spectra and stores them in a key.
 * fitSource first tries to take the source's own linear stops unchanged and falls back to a search
 * over the 256 samples when they do not qualify. applyImport then writes the result, and it writes
 * the alpha spectrum in either case so that no earlier opacity remains.
 */
#include "host/gradient/gradient_import.h"

#include <algorithm>
#include <cmath>

namespace tintaro::host::gradient {

namespace {

bool nearWhole(double x, double tolerance) { return std::abs(x - std::round(x)) <= tolerance; }

// The stops as points, when each sits on a whole percent with 8-bit values.
std::optional<std::pair<std::vector<FitPoint>, std::vector<FitPoint>>>
pointsAsGiven(std::vector<Stop> stops, int maxPoints) {
    // An end stop repeating its neighbour adds nothing to the table.
    while (stops.size() > 2 && stops[0].color == stops[1].color)
        stops.erase(stops.begin());
    // Two stops are always left, so a gradient of one colour still has both ends.
    while (stops.size() > 2 && stops.back().color == stops[stops.size() - 2].color)
        stops.pop_back();
    if (stops.size() < 2 || stops.size() > static_cast<std::size_t>(maxPoints)) return std::nullopt;
    std::vector<FitPoint> color, alpha;
    for (const Stop &s : stops) {
        const double p = s.position * 100;
        const double c[4] = {s.color.r * 255, s.color.g * 255, s.color.b * 255, s.color.a * 255};
        // The tolerance absorbs floating-point noise: 0.07 * 100 is slightly more than 7.
        if (!nearWhole(p, 1e-6)) return std::nullopt;
        // Wider than for positions, to accept values written with six decimals: 0.501961 * 255 is
        // 128.00006 and passes as 128. A plain 0.5 gives 127.5 and sends the gradient to the fit.
        for (double v : c)
            if (!nearWhole(v, 1e-3) || v < 0 || v > 255) return std::nullopt;
        const int position = static_cast<int>(std::lround(p));
        // Two stops on one percent, as at a hard edge, cannot be kept as points, so the whole
        // gradient is fitted instead.
        if (!color.empty() && position <= color.back().position) return std::nullopt;
        color.push_back(
            {position,
             {static_cast<uint8_t>(std::lround(c[0])), static_cast<uint8_t>(std::lround(c[1])),
              static_cast<uint8_t>(std::lround(c[2]))}});
        const auto a = static_cast<uint8_t>(std::lround(c[3]));
        alpha.push_back({position, {a, a, a}});
    }
    return std::pair{color, alpha};
}

} // namespace

Import fitSource(const Source &source, int maxPoints) {
    maxPoints = std::clamp(maxPoints, minFitPoints, pointCount);
    Import out;
    out.dropped = source.dropped;
    const bool isOpaque = opaque(source.samples);
    // Stops taken as given are still measured against the samples, so both paths return the same
    // kind of result.
    if (source.linearStops)
        if (auto given = pointsAsGiven(*source.linearStops, maxPoints)) {
            out.stopsAsGiven = true;
            out.color = measurePoints(source.samples, Scale::oklab, std::move(given->first));
            if (!isOpaque)
                out.alpha = measurePoints(source.samples, Scale::alpha, std::move(given->second));
            return out;
        }
    out.color = fitSamples(source.samples, Scale::oklab, maxPoints);
    if (!isOpaque) out.alpha = fitSamples(source.samples, Scale::alpha, maxPoints);
    // Reported only here, since stops taken as given lose nothing.
    if (source.stopCount > static_cast<std::size_t>(maxPoints))
        out.dropped.push_back(std::to_string(source.stopCount) + " stops fitted to " +
                              std::to_string(out.color.points.size()) + " points");
    return out;
}

void applyImport(const Import &import, int channel, MorphKey &key) {
    setPoints(key, channel, keyPoints(import.color));
    if (import.alpha) {
        setPoints(key, channel + channelCount, keyPoints(*import.alpha));
    } else {
        // No active point: an all-white alpha table, the channel fully opaque.
        std::array<SpectrumPoint, pointCount> none{};
        // The points are inactive but still get distinct positions, each 20 below the one before.
        for (int j = 0; j < pointCount; ++j)
            none[j] = {static_cast<uint8_t>(maxPosition - 20 * j), {255, 255, 255}, 0};
        setPoints(key, channel + channelCount, none);
    }
}

} // namespace tintaro::host::gradient
