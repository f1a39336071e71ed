/*
 * Evaluates a keyed curve by first deciding whether the time lies before, within or after the
 * keys. evaluateKeys makes that choice; insideValue finds the span by binary search and spanValue
 * interpolates in it, while outsideValue wraps the time back among the keys, extends the end slope
 * or holds the end value. The helpers index and divide unchecked, relying on at least two keys
 * with strictly increasing times.
 */
#include "host/services/envelope_curve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tintaro::host::envelopes {

namespace {

using Keys = std::vector<KeyRecord *>;

double timeOf(const Keys &keys, std::size_t i) { return keys[i]->keyReal1; }
double valueOf(const Keys &keys, std::size_t i) { return keys[i]->keyReal2; }

// Slope of the chord from key i to key i + 1.
double chord(const Keys &keys, std::size_t i) {
    return (valueOf(keys, i + 1) - valueOf(keys, i)) / (timeOf(keys, i + 1) - timeOf(keys, i));
}

struct Slopes {
    double incoming, outgoing; // value per second at the key
};

// Kochanek-Bartels slopes at key i (at least two keys).
Slopes tcbSlopes(const Keys &keys, std::size_t i) {
    const std::size_t last = keys.size() - 1;
    // At the first key both chords are the first span, at the last key both are the last span, so
    // neither index leaves the list.
    const double left = chord(keys, i > 0 ? i - 1 : 0);
    const double right = chord(keys, i < last ? i : last - 1);
    const double tension = keys[i]->keyReal3;
    const double continuity = keys[i]->keyReal4;
    const double bias = keys[i]->keyWord2 / 100.0;
    const double half = (1 - tension) / 2;
    // With tension, continuity and bias all 0 both slopes are the mean of the chords: left 2 and
    // right 4 give 0.5 * (2 + 4) = 3.
    return {half * ((1 - continuity) * (1 + bias) * left + (1 + continuity) * (1 - bias) * right),
            half * ((1 + continuity) * (1 + bias) * left + (1 - continuity) * (1 - bias) * right)};
}

// The span from key i to key i + 1 at time t within it.
double spanValue(const Keys &keys, std::size_t i, double t) {
    const double t0 = timeOf(keys, i), t1 = timeOf(keys, i + 1);
    const double v0 = valueOf(keys, i), v1 = valueOf(keys, i + 1);
    const double u = (t - t0) / (t1 - t0);
    switch (keys[i + 1]->keyWord1) {
    case envelopeShapeStepped:
        return v0;
    case envelopeShapeTcb: {
        // Slopes are per second but the Hermite weights run over u from 0 to 1, hence the scaling
        // by the span's length.
        const double m0 = tcbSlopes(keys, i).outgoing * (t1 - t0);
        const double m1 = tcbSlopes(keys, i + 1).incoming * (t1 - t0);
        const double u2 = u * u, u3 = u2 * u;
        return (2 * u3 - 3 * u2 + 1) * v0 + (u3 - 2 * u2 + u) * m0 + (-2 * u3 + 3 * u2) * v1 +
               (u3 - u2) * m1;
    }
    default:
        return v0 + (v1 - v0) * u;
    }
}

// The curve's slope at the first (atEnd false) or last key, for linear
// continuation beyond it.
double endSlope(const Keys &keys, bool atEnd) {
    const std::size_t span = atEnd ? keys.size() - 2 : 0;
    switch (keys[span + 1]->keyWord1) {
    case envelopeShapeStepped:
        return 0;
    case envelopeShapeTcb:
        return atEnd ? tcbSlopes(keys, span + 1).incoming : tcbSlopes(keys, 0).outgoing;
    default:
        return chord(keys, span);
    }
}

double insideValue(const Keys &keys, double time) {
    // This finds the first key later than time, so a time equal to a key's falls in the span
    // starting there. With keys at 0, 1 and 2, time 1 finds the key at 2 and gives span 1. A time
    // before the first key must not come here, as the index would wrap.
    auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                  [](double t, const KeyRecord *key) { return t < key->keyReal1; });
    if (after == keys.end()) return valueOf(keys, keys.size() - 1);
    return spanValue(keys, static_cast<std::size_t>(after - keys.begin()) - 1, time);
}

// The value at a time outside [first, last] under one behaviour.
double outsideValue(const Keys &keys, int32_t behavior, double time, bool atEnd) {
    const double first = timeOf(keys, 0), last = timeOf(keys, keys.size() - 1);
    const std::size_t endKey = atEnd ? keys.size() - 1 : 0;
    if (behavior == envelopeBehaviorRepeat && std::isfinite(time)) {
        const double period = last - first;
        double offset = std::fmod(time - first, period);
        // fmod keeps the sign of its first argument. With keys from 2 to 6, time 1 gives -1, which
        // becomes 3, and the curve is read at 5.
        if (offset < 0) offset += period;
        // The minimum stops rounding from carrying the time past the last key.
        return insideValue(keys, std::min(first + offset, last));
    }
    // An infinite time would turn a zero slope into NaN, so it takes the end value instead.
    if (behavior == envelopeBehaviorLinear && std::isfinite(time))
        return valueOf(keys, endKey) + endSlope(keys, atEnd) * (time - timeOf(keys, endKey));
    return valueOf(keys, endKey);
}

} // namespace

double evaluateKeys(const Keys &keys, int32_t preBehavior, int32_t postBehavior, double time) {
    if (keys.empty()) return 0;
    // NaN fails both comparisons below and would otherwise end up with the last key's value.
    if (keys.size() == 1 || std::isnan(time)) return valueOf(keys, 0);
    if (time < timeOf(keys, 0)) return outsideValue(keys, preBehavior, time, false);
    if (time > timeOf(keys, keys.size() - 1)) return outsideValue(keys, postBehavior, time, true);
    return insideValue(keys, time);
}

} // namespace tintaro::host::envelopes
