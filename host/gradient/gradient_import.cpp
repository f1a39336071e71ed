#include "host/gradient/gradient_import.h"

#include <algorithm>
#include <cmath>

namespace tintaro::host::gradient {

namespace {

bool nearWhole(double x, double tolerance) { return std::abs(x - std::round(x)) <= tolerance; }

// The position of a stop at offset t, when it sits on a whole percent or at
// a table entry (as exports write them), or half an entry above one (where
// an export puts a step's two stops).
std::optional<int> givenPosition(double t) {
    const double p = t * 100, e = t * (tableSize - 1);
    if (nearWhole(p, 1e-6) && p >= 0 && p <= maxPosition) return static_cast<int>(std::lround(p));
    // Six decimals of an offset, or four of a percent, are within 1e-3 of an entry.
    const double entry = nearWhole(e, 1e-3) ? std::round(e) : std::floor(e);
    if (!nearWhole(e, 1e-3) && !nearWhole(e - 0.5, 1e-3)) return std::nullopt;
    for (int position = 0; position <= maxPosition; ++position)
        if (entryOf(position) == static_cast<int>(entry)) return position;
    return std::nullopt;
}

// Points of one spectrum by rising position: one of a colour alike with the
// point before it at its position merges into it; at most two (a step) at
// one position.
bool mergeAlike(std::vector<FitPoint> &points) {
    std::vector<FitPoint> out;
    for (const FitPoint &p : points) {
        if (!out.empty() && out.back().position == p.position && out.back().rgb == p.rgb) continue;
        if (out.size() >= 2 && out[out.size() - 2].position == p.position) return false;
        out.push_back(p);
    }
    points = std::move(out);
    return true;
}

// The stops as points, when each sits where a point can with 8-bit values.
std::optional<std::pair<std::vector<FitPoint>, std::vector<FitPoint>>>
pointsAsGiven(std::vector<Stop> stops, int maxPoints) {
    // An end stop repeating its neighbour adds nothing to the table.
    while (stops.size() > 2 && stops[0].color == stops[1].color)
        stops.erase(stops.begin());
    while (stops.size() > 2 && stops.back().color == stops[stops.size() - 2].color)
        stops.pop_back();
    if (stops.size() < 2) return std::nullopt;
    std::vector<FitPoint> color, alpha;
    for (const Stop &s : stops) {
        const double c[4] = {s.color.r * 255, s.color.g * 255, s.color.b * 255, s.color.a * 255};
        const std::optional<int> position = givenPosition(s.position);
        if (!position) return std::nullopt;
        for (double v : c)
            if (!nearWhole(v, 1e-3) || v < 0 || v > 255) return std::nullopt;
        if (!color.empty() && *position < color.back().position) return std::nullopt;
        color.push_back(
            {*position,
             {static_cast<uint8_t>(std::lround(c[0])), static_cast<uint8_t>(std::lround(c[1])),
              static_cast<uint8_t>(std::lround(c[2]))}});
        const auto a = static_cast<uint8_t>(std::lround(c[3]));
        alpha.push_back({*position, {a, a, a}});
    }
    if (!mergeAlike(color) || !mergeAlike(alpha)) return std::nullopt;
    const auto budget = static_cast<std::size_t>(maxPoints);
    if (color.size() > budget || alpha.size() > budget) return std::nullopt;
    return std::pair{color, alpha};
}

// A value channel's stops: greys of the component, when that is still linear
// between them (a single component, or luminance of grey stops).
std::optional<std::vector<Stop>> valueStops(const std::vector<Stop> &stops, Component component) {
    std::vector<Stop> out = stops;
    for (Stop &s : out) {
        if (component == Component::luma && !(s.color.r == s.color.g && s.color.g == s.color.b))
            return std::nullopt;
        const double v = component == Component::g   ? s.color.g
                         : component == Component::b ? s.color.b
                                                     : s.color.r;
        s.color = {v, v, v, s.color.a};
    }
    return out;
}

bool holdsKept(const std::vector<FitPoint> &points, const std::vector<int> &keep) {
    return std::all_of(keep.begin(), keep.end(), [&](int k) {
        return std::any_of(points.begin(), points.end(),
                           [&](const FitPoint &p) { return p.position == k; });
    });
}

bool uniformWeight(const FitOptions &o) {
    return std::all_of(o.weight.begin(), o.weight.end(), [](double w) { return w == 1; });
}

} // namespace

Samples valueSamples(const Samples &samples, Component component) {
    Samples out = samples;
    for (Rgba &c : out) {
        double v = c.r;
        if (component == Component::g) v = c.g;
        if (component == Component::b) v = c.b;
        // Luminance: Rec. 709 Y of linear sRGB, encoded again, so that a grey keeps its value.
        if (component == Component::luma)
            v = linearToSrgb(std::clamp(0.2126 * srgbToLinear(c.r) + 0.7152 * srgbToLinear(c.g) +
                                            0.0722 * srgbToLinear(c.b),
                                        0.0, 1.0));
        c = {v, v, v, c.a};
    }
    return out;
}

const char *componentName(Component component) {
    switch (component) {
    case Component::r:
        return "red";
    case Component::g:
        return "green";
    case Component::b:
        return "blue";
    case Component::luma:
        break;
    }
    return "luminance";
}

Import fitSource(const Source &source, const ImportOptions &options) {
    const int maxPoints = std::clamp(options.fit.maxPoints, minFitPoints, pointCount);
    Import out;
    out.dropped = source.dropped;
    const bool value = options.channel != channelColor;
    out.colorScale = value ? Scale::value : Scale::oklab;
    out.component = options.component;
    const Samples samples =
        value ? valueSamples(source.samples, options.component) : source.samples;
    const bool isOpaque = opaque(source.samples);
    std::optional<std::vector<Stop>> linear = source.linearStops;
    if (linear && value) linear = valueStops(*linear, options.component);
    // Weights steer a fit; stops taken as they are need none.
    if (linear && uniformWeight(options.fit))
        if (auto given = pointsAsGiven(*linear, maxPoints);
            given && holdsKept(given->first, options.fit.keep)) {
            out.stopsAsGiven = true;
            out.color = measurePoints(samples, out.colorScale, std::move(given->first));
            if (!isOpaque)
                out.alpha = measurePoints(samples, Scale::alpha, std::move(given->second));
            return out;
        }
    FitOptions fit = options.fit;
    fit.maxPoints = maxPoints;
    out.color = fitSamples(samples, out.colorScale, fit);
    if (!isOpaque) out.alpha = fitSamples(samples, Scale::alpha, fit);
    if (source.stopCount > static_cast<std::size_t>(maxPoints))
        out.dropped.push_back(std::to_string(source.stopCount) + " stops fitted to " +
                              std::to_string(out.color.points.size()) + " points");
    return out;
}

Import fitSource(const Source &source, int maxPoints) {
    ImportOptions options;
    options.fit.maxPoints = maxPoints;
    return fitSource(source, options);
}

void applyImport(const Import &import, int channel, MorphKey &key) {
    setPoints(key, channel, keyPoints(import.color));
    if (import.alpha) {
        setPoints(key, channel + channelCount, keyPoints(*import.alpha));
    } else {
        // An opaque source: no active alpha point, so an all-white table. A
        // spectrum without one stays as it is (a scene's settings stay
        // compact); another takes the default key's.
        std::array<int, pointCount> order{};
        if (activeOrder(pointsOf(key, channel + channelCount), order) > 0)
            setPoints(key, channel + channelCount,
                      pointsOf(defaultMorphKey(), channel + channelCount));
    }
}

} // namespace tintaro::host::gradient
