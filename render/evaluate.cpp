// Recolours the channels in use of one sample from the frame's tables, by
// the plan (render/frame_plan.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "render/composite.h"
#include "render/frame_plan.h"
#include "render/render.h"
#include "render/sample_math.h"

namespace tintaro {

namespace {

// The record's value of each scalar channel; channel 0 is the colour.
constexpr double ShadingRecord::*scalarField[channelCount] = {
    nullptr,
    &ShadingRecord::luminosity,
    &ShadingRecord::diffuse,
    &ShadingRecord::specular,
    &ShadingRecord::reflectivity,
    &ShadingRecord::transparency,
};

// The source values fixed before any channel changes the record. A master
// publishes them; a slave takes the last master's, or computes its own when
// there is no shared block.
inline bool takesSharedSources(const SavedFields &settings, const RenderState &self) {
    return settings.linkRole != roleMaster && self.sharedBlock != nullptr;
}

[[gnu::always_inline]] inline void sharedSourceValues(const RenderState &self,
                                                      int32_t (&source)[channelCount]) {
    for (int i = 0; i < channelCount; ++i)
        source[i] = clampSource(self.sharedBlock->values[i]);
}

[[gnu::always_inline]] inline void ownSourceValues(const SavedFields &settings,
                                                   const RenderState &self,
                                                   const ShadingRecord &record,
                                                   int32_t (&source)[channelCount]) {
    source[0] = sourceValue((record.color[0] + record.color[1] + record.color[2]) / 3);
    source[1] = sourceValue(record.luminosity);
    source[2] = sourceValue(record.diffuse);
    source[3] = sourceValue(record.specular);
    source[4] = sourceValue(record.reflectivity);
    source[5] = sourceValue(record.transparency);
    SharedSourceBlock *block = self.sharedBlock;
    if (settings.linkRole == roleMaster && block != nullptr) {
        // One store per value, each from its register (no wide reload of the array).
        block->values[0] = source[0], block->values[1] = source[1], block->values[2] = source[2];
        block->values[3] = source[3], block->values[4] = source[4], block->values[5] = source[5];
    }
}

// The colour channel's composite under the HSV modes, with the table
// colour's HSV from the plan.
void convertColourHsv(int mode, const FramePlan::TopHsv &entry, int32_t &h, int32_t &s,
                      int32_t &v) {
    operandToHsv(h, s, v);
    if (mode == modeHue) h = entry.hue;
    if (mode == modeSaturation) s = entry.saturation;
    if (mode == modeLuminosity) v = entry.value;
    operandFromHsv(h, s, v);
}

// The one slot of the cache a key may fill: the lookup and the fill must agree.
HsvModeCache::Entry &hsvCacheSlot(HsvModeCache &cache, uint32_t key) {
    return cache.entries[(key * 0x9E3779B1u) >> (32 - hsvCacheBits)];
}

// Outside the sample's way: a colour met for the first time (or again after
// another took its place), or one of components beyond 0..1.
[[gnu::noinline]] void colourHsvConverted(RenderState &self, int mode, int32_t x, uint32_t key,
                                          bool cached, const double (&base)[3], double (&top)[3]) {
    int32_t h = operandToInt(base[0]), s = operandToInt(base[1]), v = operandToInt(base[2]);
    convertColourHsv(mode, self.plan.topHsv[x], h, s, v);
    top[0] = unitOfInt(h);
    top[1] = unitOfInt(s);
    top[2] = unitOfInt(v);
    if (!cached) return;
    HsvModeCache::Entry &slot = hsvCacheSlot(self.hsvCache, key);
    slot.key = key;
    slot.rgb[0] = static_cast<uint8_t>(h); // byte components give byte results
    slot.rgb[1] = static_cast<uint8_t>(s);
    slot.rgb[2] = static_cast<uint8_t>(v);
    slot.filled = 1;
}

[[gnu::always_inline]] inline void colourHsv(RenderState &self, int mode, int32_t x,
                                             const double (&base)[3], double (&top)[3]) {
    const int32_t r = operandToInt(base[0]), g = operandToInt(base[1]), b = operandToInt(base[2]);
    const FramePlan::TopHsv &entry = self.plan.topHsv[x];
    const uint8_t taken = mode == modeHue          ? entry.hue
                          : mode == modeSaturation ? entry.saturation
                                                   : entry.value;
    const bool bytes = static_cast<uint32_t>(r | g | b) <= 255;
    const uint32_t key = static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 |
                         static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(taken) << 24;
    const HsvModeCache::Entry &slot = hsvCacheSlot(self.hsvCache, key);
    if (bytes && slot.filled && slot.key == key) {
        top[0] = byteUnit[slot.rgb[0]];
        top[1] = byteUnit[slot.rgb[1]];
        top[2] = byteUnit[slot.rgb[2]];
        return;
    }
    colourHsvConverted(self, mode, x, key, bytes, base, top);
}

// Color mode on the colour channel: the table colour's hue and saturation
// with the base's value, which is the largest of its components.
[[gnu::always_inline]] inline void colourColor(const FramePlan &plan, int32_t x,
                                               const double (&base)[3], double (&top)[3]) {
    const int32_t v = largestOperand(base);
    const FramePlan::TopHsv &entry = plan.topHsv[x];
    if (entry.grey) {
        top[0] = top[1] = top[2] = unitOfInt(v);
        return;
    }
    const float vf = floatUnitOf(v);
    for (int k = 0; k < 3; ++k)
        top[k] = unitOfInt(static_cast<int32_t>(vf * entry.factor[k] * 255.0f));
}

// The colour's three values and one per scalar channel.
static_assert(fadedValues == 3 + channelCount - 1);

// The base of a scalar channel on the 0..255 scale, as the HSV modes take
// it. own is the channel's own source value, when the sample computed it
// from this base: strictly inside 0..255 it is the same truncation, neither
// clamp having acted, and the conversion is already made.
[[gnu::always_inline]] inline double greyBase(double base, int32_t own) {
    if (__builtin_expect(static_cast<uint32_t>(own - 1) < 254, 1)) return byteUnit[own];
    return unitOfInt(operandToInt(base));
}

// A slave with a shared block is a path of its own (shared), so that a
// sample taking its own source values keeps them in registers. A mode of
// 1..12 in fixedMode is every channel's (FramePlan::modePath), and no
// channel then switches on its kind.
template <int path, bool shared = false, int fixedMode = 0>
[[gnu::always_inline]] inline void shadePlanned(const SavedFields &settings, RenderState &self,
                                                ShadingRecord &record) {
    int32_t source[channelCount];
    if constexpr (shared)
        sharedSourceValues(self, source);
    else
        ownSourceValues(settings, self, record, source);
    constexpr bool edge = (path & pathEdge) != 0;
    // The straight path: Normal, texture opacity 100 and at most one
    // threshold, not inverted, on every channel in use.
    constexpr bool straight = (path & pathStraight) != 0;
    constexpr bool normalOnly = straight;
    constexpr bool ownSources = (path & pathOwnSources) != 0;
    constexpr bool sixFull = (path & pathSixFull) != 0;
    constexpr bool allSix = (path & pathAllSix) != 0 || sixFull;
    constexpr bool fullOpacity = straight || sixFull;
    constexpr bool oneEdge = straight || (path & pathOneEdge) != 0;
    constexpr bool oneKeep = (path & pathOneKeep) != 0;
    const FramePlan &plan = self.plan;
    // e - 1 for each threshold, plain and inverted.
    double edgeLess1[2 * channelCount];
    double straightLess1 = 0; // the one threshold's, where there is one
    double sharedTerm = 1;    // its edge term, where all keep the same share
    if constexpr (edge && oneEdge && oneKeep) {
        sharedTerm =
            (plainEdgeFactor(record.facingCosine, plan.threshold[0]) - 1) * plan.sharedKeep + 1;
    } else if constexpr (edge && oneEdge) {
        straightLess1 = plainEdgeFactor(record.facingCosine, plan.threshold[0]) - 1;
    } else if constexpr (edge) {
        for (int g = 0; g < plan.edgeCount; ++g) {
            const double e = plainEdgeFactor(record.facingCosine, plan.threshold[g]);
            const std::size_t slot = 2 * static_cast<std::size_t>(g);
            edgeLess1[slot] = e - 1;
            edgeLess1[slot + 1] = (1 - e) - 1;
        }
    }
    // The opacity of channel i at entry x: the alpha factor, times the edge
    // term where the path has one (exactly 1 at an edge opacity of 100).
    const auto opacityAt = [&](int i, int32_t x) {
        const uint8_t a = self.spectrumTables[i + channelCount][x][0];
        const double alpha =
            fullOpacity ? alphaAtFullOpacity[a] : plan.scale[plan.alphaScale[i]][a];
        if constexpr (edge && oneEdge && oneKeep)
            return alpha * sharedTerm;
        else if constexpr (edge && oneEdge)
            return alpha * (straightLess1 * plan.keep[i] + 1);
        else if constexpr (edge)
            return alpha * (edgeLess1[plan.edgeSlot[i]] * plan.keep[i] + 1);
        else
            return alpha;
    };
    // With all six in use, each value's top and opacity, red, green and
    // blue first, as the record holds them, faded together at the end;
    // otherwise each channel fades its own.
    double tops[fadedValues], opacities[fadedValues];
    const uint8_t used = plan.usedMask;
    if (allSix || (used & 1)) {
        const int32_t x = ownSources ? source[0] : source[plan.from[0]];
        const double o = opacityAt(0, x);
        const uint8_t(&entry)[3] = self.spectrumTables[channelColor][x];
        const double base[3] = {record.color[0], record.color[1], record.color[2]};
        double top[3] = {byteUnit[entry[0]], byteUnit[entry[1]], byteUnit[entry[2]]};
        if constexpr (!normalOnly) {
            // One switch, each mode's arithmetic inlined with its mode fixed.
            const auto components = [&](auto mode) {
                for (int k = 0; k < 3; ++k)
                    top[k] = componentMode(decltype(mode)::value, base[k], top[k]);
            };
            const uint8_t kind =
                fixedMode != 0 ? uint8_t(kindOf(channelColor, fixedMode)) : plan.kind[0];
            const uint8_t mode =
                fixedMode != 0 ? uint8_t(fixedMode) : settings.compositeMode[channelColor];
            switch (kind) {
            case kindNormal:
                break;
            case modeMultiply:
                components(std::integral_constant<int, modeMultiply>{});
                break;
            case modeScreen:
                components(std::integral_constant<int, modeScreen>{});
                break;
            case modeOverlay:
                components(std::integral_constant<int, modeOverlay>{});
                break;
            case modeDifference:
                components(std::integral_constant<int, modeDifference>{});
                break;
            case modeAddition:
                components(std::integral_constant<int, modeAddition>{});
                break;
            case modeSubtract:
                components(std::integral_constant<int, modeSubtract>{});
                break;
            case modeDarken:
                components(std::integral_constant<int, modeDarken>{});
                break;
            case modeLighten:
                components(std::integral_constant<int, modeLighten>{});
                break;
            case kindColourColor:
                colourColor(plan, x, base, top);
                break;
            default:
                colourHsv(self, mode, x, base, top);
                break;
            }
        }
        for (int k = 0; k < 3; ++k)
            if constexpr (allSix)
                tops[k] = top[k], opacities[k] = o;
            else
                record.color[k] = fadeIn(base[k], top[k], o);
    }
    const auto scalar = [&](auto channel) {
        constexpr int i = decltype(channel)::value;
        if (!allSix && !(used & (1 << i))) return;
        const int32_t x = ownSources ? source[i] : source[plan.from[i]];
        const double o = opacityAt(i, x);
        const double base = record.*scalarField[i];
        const uint8_t level = self.spectrumTables[i][x][0];
        double top;
        if constexpr (!normalOnly) {
            switch (fixedMode != 0 ? uint8_t(kindOf(i, fixedMode)) : plan.kind[i]) {
            case modeMultiply:
                top = componentMode(modeMultiply, base, byteUnit[level]);
                break;
            case modeScreen:
                top = componentMode(modeScreen, base, byteUnit[level]);
                break;
            case modeOverlay:
                top = componentMode(modeOverlay, base, byteUnit[level]);
                break;
            case modeDifference:
                top = componentMode(modeDifference, base, byteUnit[level]);
                break;
            case modeAddition:
                top = componentMode(modeAddition, base, byteUnit[level]);
                break;
            case modeSubtract:
                top = componentMode(modeSubtract, base, byteUnit[level]);
                break;
            case modeDarken:
                top = componentMode(modeDarken, base, byteUnit[level]);
                break;
            case modeLighten:
                top = componentMode(modeLighten, base, byteUnit[level]);
                break;
            case kindGreyBase:
                top = greyBase(base, shared ? -1 : source[i]);
                break;
            case kindGreyTop:
                top = greyLevel[level];
                break;
            default: // kindNormal
                top = byteUnit[level];
                break;
            }
        } else {
            top = byteUnit[level];
        }
        if constexpr (allSix)
            tops[i + 2] = top, opacities[i + 2] = o;
        else
            record.*scalarField[i] = fadeIn(base, top, o);
    };
    scalar(std::integral_constant<int, channelLuminosity>{});
    scalar(std::integral_constant<int, channelDiffuse>{});
    scalar(std::integral_constant<int, channelSpecular>{});
    scalar(std::integral_constant<int, channelReflectivity>{});
    scalar(std::integral_constant<int, channelTransparency>{});
    if constexpr (allSix) fadeRecord(record, tops, opacities);
}

// The planned paths that are not straight, out of line: they carry the
// mode dispatch, and keep evaluate's own frame small.
template <int path, bool shared = false, int fixedMode = 0>
[[gnu::noinline]] void shadeAnyPlan(const SavedFields &settings, RenderState &self,
                                    ShadingRecord &record) {
    shadePlanned<path, shared, fixedMode>(settings, self, record);
}

// The paths of a surface in one mode, by FramePlan::modePath.
using PlannedShade = void (*)(const SavedFields &, RenderState &, ShadingRecord &);
constexpr int modePathBits(std::size_t k) {
    return pathOwnSources | (k & 2 ? 0 : pathSixFull) |
           (k & 1 ? pathEdge | pathOneEdge | pathOneKeep : 0);
}
template <std::size_t k> constexpr PlannedShade modePathAt() {
    if constexpr (k < 4)
        return shadeAnyPlan<0>; // no mode 0: never taken, and no path made for it
    else
        return shadeAnyPlan<modePathBits(k), false, static_cast<int>(k / 4)>;
}
template <std::size_t... k>
constexpr std::array<PlannedShade, sizeof...(k)> modePathsOf(std::index_sequence<k...>) {
    return {modePathAt<k>()...};
}
constexpr auto modePaths = modePathsOf(std::make_index_sequence<modePathCount>{});
static_assert(modePathOf(modeLuminosity, false, true) == modePathCount - 1);

} // namespace

void shade(const InstanceSettings &settings, RenderState &self, ShadingRecord &record) noexcept {
    if (settings.disabled == 1) return;
    const uint8_t path = self.plan.path;
    // A slave reading the shared block: the general planned paths.
    if (takesSharedSources(settings, self)) {
        if (path & pathEdge) return shadeAnyPlan<pathEdge, true>(settings, self, record);
        return shadeAnyPlan<0, true>(settings, self, record);
    }
    // The straight paths inlined here, the defaults first, before any table.
    constexpr uint8_t own = pathOwnSources;
    constexpr uint8_t straightBits = pathStraight | pathAllSix | pathEdge | pathOneKeep | own;
    static_assert(straightBits == 31, "one dense jump table for the straight paths");
    const uint8_t straightPath = path & straightBits;
    if (straightPath == (pathStraight | pathAllSix | own))
        return shadePlanned<pathStraight | pathAllSix | own>(settings, self, record);
    // A surface in one mode of 1..12 (one in Normal takes the paths below).
    if (const uint8_t modePath = self.plan.modePath; modePath != 0)
        return modePaths[modePath](settings, self, record);
    // The others, own sources or those the settings choose.
    constexpr uint8_t allSix = pathStraight | pathAllSix, edge = pathStraight | pathEdge,
                      sixEdge = allSix | pathEdge;
    switch (straightPath) {
    case allSix:
        return shadePlanned<allSix>(settings, self, record);
    case pathStraight | own:
        return shadePlanned<pathStraight | own>(settings, self, record);
    case pathStraight:
        return shadePlanned<pathStraight>(settings, self, record);
    case edge | own:
    case edge | pathOneKeep | own:
        return shadePlanned<edge | own>(settings, self, record);
    case edge:
    case edge | pathOneKeep:
        return shadePlanned<edge>(settings, self, record);
    case sixEdge | own:
        return shadePlanned<sixEdge | own>(settings, self, record);
    case sixEdge:
        return shadePlanned<sixEdge>(settings, self, record);
    case sixEdge | pathOneKeep | own:
        return shadePlanned<sixEdge | pathOneKeep | own>(settings, self, record);
    case sixEdge | pathOneKeep:
        return shadePlanned<sixEdge | pathOneKeep>(settings, self, record);
    default:
        break;
    }
    // The mode paths; all six channels at full texture opacity (the usual
    // surface) without per-channel tests, and where each takes its own
    // source value (the defaults) without looking it up.
    constexpr int six = pathSixFull, sixOwn = pathSixFull | pathOwnSources;
    const int sixBits = path & sixOwn;
    constexpr int oneKeep = pathEdge | pathOneEdge | pathOneKeep;
    if ((path & oneKeep) == oneKeep) {
        if (sixBits == sixOwn) return shadeAnyPlan<oneKeep | sixOwn>(settings, self, record);
        if (sixBits & six) return shadeAnyPlan<oneKeep | six>(settings, self, record);
        return shadeAnyPlan<oneKeep>(settings, self, record);
    }
    if ((path & (pathEdge | pathOneEdge)) == (pathEdge | pathOneEdge))
        return shadeAnyPlan<pathEdge | pathOneEdge>(settings, self, record);
    if (path & pathEdge) return shadeAnyPlan<pathEdge>(settings, self, record);
    if (sixBits == sixOwn) return shadeAnyPlan<sixOwn>(settings, self, record);
    if (sixBits & six) return shadeAnyPlan<six>(settings, self, record);
    return shadeAnyPlan<0>(settings, self, record);
}

} // namespace tintaro
