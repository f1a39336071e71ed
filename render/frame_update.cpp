// Samples the animated parameters, finds the morph position and builds the
// twelve tables that every sample of the frame reads.
#include "core/operations.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/instance.h"
#include "core/services.h"
#include "render/frame_plan.h"
#include "render/morph_blend.h"
#include "render/morph_position.h"
#include "render/spectrum_table.h"

namespace tintaro {

namespace {

// The slot's envelope at time, or fallback when the slot is empty.
double currentValue(const EnvelopeSlot &slot, double fallback, double time) {
    if (slot.envelope == nullptr || services.envelopes == nullptr) return fallback;
    double value = fallback;
    services.envelopes->evaluate(slot.envelope, time, &value);
    return value;
}

void sampleParameters(ShaderInstance &self, double time) {
    for (int i = 0; i < channelCount; ++i) {
        self.curTextureOpacity[i] =
            currentValue(self.textureOpacityEnv[i], self.textureOpacity[i], time);
        self.curEdgeOpacity[i] = currentValue(self.edgeOpacityEnv[i], self.edgeOpacity[i], time);
        self.curEdgeThreshold[i] =
            currentValue(self.edgeThresholdEnv[i], self.edgeThreshold[i], time);
    }
}

// Spectrum s of two keys: positions, colours and active flags alike.
bool sameSpectrum(const MorphKey &a, const MorphKey &b, int s) {
    return std::memcmp(a.positions[s], b.positions[s], sizeof a.positions[s]) == 0 &&
           std::memcmp(a.colors[s], b.colors[s], sizeof a.colors[s]) == 0 &&
           std::memcmp(a.active[s], b.active[s], sizeof a.active[s]) == 0;
}

void copySpectrum(const MorphKey &from, MorphKey &to, int s) {
    std::memcpy(to.positions[s], from.positions[s], sizeof to.positions[s]);
    std::memcpy(to.colors[s], from.colors[s], sizeof to.colors[s]);
    std::memcpy(to.active[s], from.active[s], sizeof to.active[s]);
}

// Builds the tables of key's spectra that differ from those the set was
// last built from (all of them when the set holds none); returns the
// spectra built, a bit each.
uint16_t buildChangedTables(const MorphKey &key, SpectrumTable (&tables)[spectrumCount],
                            MorphKey &built, uint16_t &builtMask) {
    uint16_t changed = 0;
    SpectrumPoint points[pointCount];
    for (int s = 0; s < spectrumCount; ++s) {
        if ((builtMask >> s & 1) && sameSpectrum(key, built, s)) continue;
        gatherPoints(key, s, points);
        buildSpectrumTable(s, points, tables[s]);
        copySpectrum(key, built, s);
        changed |= uint16_t(1 << s);
    }
    builtMask |= changed;
    return changed;
}

// The tables of one key: built straight into the final tables, since a
// blend of a key with itself gives every byte back. Returns the spectra written.
uint16_t buildDirect(ShaderInstance &self, const MorphKey &key) {
    TableCache &cache = self.tableCache;
    // A table that holds a cross-fade counts as built from nothing.
    cache.builtMask[0] &= uint16_t(~cache.fadeMask);
    const uint16_t changed =
        buildChangedTables(key, self.spectrumTables, cache.built[0], cache.builtMask[0]);
    const uint16_t wasFade = cache.fadeMask;
    cache.fadeMask = 0;
    return uint16_t(changed | wasFade);
}

// Static morph between two different keys: the work tables of each key,
// then the cross-fade of every spectrum whose inputs or fraction changed.
uint16_t staticMorph(ShaderInstance &self, const MorphKey &lower, const MorphKey &upper,
                     double fraction) {
    TableCache &cache = self.tableCache;
    uint16_t changed =
        buildChangedTables(lower, self.workTables[0], cache.built[1], cache.builtMask[1]);
    changed |= buildChangedTables(upper, self.workTables[1], cache.built[2], cache.builtMask[2]);
    if (std::bit_cast<uint64_t>(fraction) != std::bit_cast<uint64_t>(cache.fadeFraction))
        changed = uint16_t((1 << spectrumCount) - 1);
    changed |= uint16_t(~cache.fadeMask & ((1 << spectrumCount) - 1));
    for (int s = 0; s < spectrumCount; ++s)
        if (changed >> s & 1)
            crossFadeTable(self.workTables[0][s], self.workTables[1][s], fraction,
                           self.spectrumTables[s]);
    cache.fadeFraction = fraction;
    cache.fadeMask = uint16_t((1 << spectrumCount) - 1);
    cache.builtMask[0] = 0;
    return changed;
}

} // namespace

int32_t frameUpdate(void *instance, int32_t /*frame*/, double time) noexcept {
    ShaderInstance &self = *static_cast<ShaderInstance *>(instance);
    sampleParameters(self, time);

    // Without a morph envelope only key 0 counts, whatever the key count.
    const double m = currentValue(self.morphEnv, 0.0, time);
    const MorphPosition at = morphPosition(m, self.morphEnv.envelope ? self.morphKeyCount : 1);
    const MorphKey &lower = *self.morphKeys[at.lower];
    const MorphKey &upper = *self.morphKeys[at.upper];

    uint16_t written;
    if (self.dynamicMorph != 0) {
        if (at.lower == at.upper) {
            // The blend of a key with itself (weights 1 and 0) is the key.
            std::memcpy(self.blendedKey.positions, lower.positions, sizeof lower.positions);
            std::memcpy(self.blendedKey.colors, lower.colors, sizeof lower.colors);
            std::memcpy(self.blendedKey.active, self.morphKeys[0]->active, sizeof lower.active);
        } else {
            blendKeys(lower, upper, *self.morphKeys[0], at.fraction, self.blendedKey);
        }
        written = buildDirect(self, self.blendedKey);
    } else if (at.lower == at.upper) {
        written = buildDirect(self, lower);
    } else {
        written = staticMorph(self, lower, upper, at.fraction);
    }
    prepareFramePlan(self, (written & 1) != 0);
    return 0;
}

} // namespace tintaro
