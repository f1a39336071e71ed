// Samples the animated parameters, finds the morph position and builds the
// twelve tables that every sample of the frame reads.
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/services.h"
#include "render/frame_plan.h"
#include "render/morph_blend.h"
#include "render/morph_position.h"
#include "render/render.h"
#include "rules/spectrum_table.h"

namespace tintaro {

namespace {

// The slot's envelope at time, or fallback when the slot is empty.
double currentValue(const EnvelopeSlot &slot, double fallback, double time) {
    if (slot.envelope == nullptr || services.envelopes == nullptr) return fallback;
    double value = fallback;
    services.envelopes->evaluate(slot.envelope, time, &value);
    return value;
}

void sampleParameters(const InstanceSettings &settings, RenderState &self, double time) {
    for (int i = 0; i < channelCount; ++i) {
        self.curTextureOpacity[i] = currentValue(envelopeOf(settings, groupTextureOpacity, i),
                                                 settings.textureOpacity[i], time);
        self.curEdgeOpacity[i] =
            currentValue(envelopeOf(settings, groupEdgeOpacity, i), settings.edgeOpacity[i], time);
        self.curEdgeThreshold[i] = currentValue(envelopeOf(settings, groupEdgeThreshold, i),
                                                settings.edgeThreshold[i], time);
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
uint16_t buildDirect(RenderState &self, const MorphKey &key) {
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
uint16_t staticMorph(RenderState &self, const MorphKey &lower, const MorphKey &upper,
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

void updateFrame(InstanceSettings &settings, RenderState &self, double time) {
    sampleParameters(settings, self, time);

    // Without a morph envelope only key 0 counts, whatever the key count.
    const EnvelopeSlot &morph = envelopeOf(settings, groupMorph);
    const double m = currentValue(morph, 0.0, time);
    const MorphPosition at = morphPosition(m, morph.envelope ? settings.morphKeyCount : 1);
    const MorphKey &lower = *settings.morphKeys[at.lower];
    const MorphKey &upper = *settings.morphKeys[at.upper];

    uint16_t written;
    if (settings.dynamicMorph != 0) {
        MorphKey &blended = settings.blendedKey;
        if (at.lower == at.upper) {
            // The blend of a key with itself (weights 1 and 0) is the key.
            std::memcpy(blended.positions, lower.positions, sizeof lower.positions);
            std::memcpy(blended.colors, lower.colors, sizeof lower.colors);
            std::memcpy(blended.active, settings.morphKeys[0]->active, sizeof lower.active);
        } else {
            blendKeys(lower, upper, *settings.morphKeys[0], at.fraction, blended);
        }
        written = buildDirect(self, blended);
    } else if (at.lower == at.upper) {
        written = buildDirect(self, lower);
    } else {
        written = staticMorph(self, lower, upper, at.fraction);
    }
    prepareFramePlan(settings, self, (written & 1) != 0);
}

} // namespace tintaro
