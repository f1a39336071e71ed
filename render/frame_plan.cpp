/*
 * Reduces the settings and the sampled opacities and thresholds to a plan that evaluate can follow
 * without testing them per sample. One pass over the channels fills the per-channel entries and
 * narrows a set of flags, which then become the path bits and the mode path. Alpha factor tables,
 * the colour table's HSV entries and the HSV cache live in the render state from plan to plan, and
 * are refilled when what they were made from changes. The spectrum tables must be written before a
 * plan is made, as the HSV entries are read from them.
 */
#include "render/frame_plan.h"

#include <bit>
#include <cstring>

#include "render/composite.h"
#include "render/render.h"
#include "render/sample_math.h"

namespace tintaro {

namespace {

// Comparing bits lets a NaN match itself; 0.0 and -0.0 merely count as different values.
uint64_t bitsOf(double value) { return std::bit_cast<uint64_t>(value); }

// The scale table of 100 percent.
constexpr int fullScale = channelCount;

// The index of the alpha factor table of a texture opacity, kept while its
// opacity stays; claimed marks the tables this plan already hands out.
uint8_t alphaScaleOf(FramePlan &plan, double textureOpacity, uint8_t &claimed) {
    const uint64_t bits = bitsOf(textureOpacity);
    // The bound is inclusive, so an opacity of 100 finds the fixed table at fullScale.
    for (int k = 0; k <= channelCount; ++k)
        if ((plan.scaleValid >> k & 1) && plan.scaleBits[k] == bits) {
            claimed |= uint8_t(1 << k);
            return static_cast<uint8_t>(k);
        }
    int k = 0;
    // This may overwrite a valid table that a later channel would have matched; that channel then
    // fills another.
    while (claimed >> k & 1)
        ++k; // six channels, six tables: one is always free
    for (int a = 0; a < tableSize; ++a)
        plan.scale[k][a] = (byteUnit[a] * textureOpacity) / 100;
    plan.scaleBits[k] = bits;
    plan.scaleValid |= uint8_t(1 << k);
    claimed |= uint8_t(1 << k);
    return static_cast<uint8_t>(k);
}

// The colour table's entries as the HSV modes see them.
void convertColourTable(RenderState &self) {
    for (int x = 0; x < tableSize; ++x) {
        const uint8_t(&entry)[3] = self.spectrumTables[channelColor][x];
        // These hold red, green and blue until rgbToHsv replaces them in place.
        int32_t h = operandToInt(byteUnit[entry[0]]), s = operandToInt(byteUnit[entry[1]]),
                v = operandToInt(byteUnit[entry[2]]);
        rgbToHsv(h, s, v);
        FramePlan::TopHsv &top = self.plan.topHsv[x];
        top.hue = static_cast<uint8_t>(h); // 0..254, saturation and value 0..255
        top.saturation = static_cast<uint8_t>(s);
        top.value = static_cast<uint8_t>(v);
        const HueSector sector = hueSector(h, s);
        // Shares of the base's value: colourColor multiplies each by it, and 1 stands for the
        // value itself.
        const float keeps[4] = {1.0f, sector.keepP, sector.keepQ, sector.keepT};
        top.grey = s == 0 ? 1 : 0;
        for (int k = 0; k < 3; ++k)
            top.factor[k] = keeps[sectorPicks[sector.sector][k]];
    }
    self.plan.topHsvValid = 1;
}

} // namespace

void prepareFramePlan(const InstanceSettings &settings, RenderState &self,
                      bool colourTableChanged) {
    FramePlan &plan = self.plan;
    // Clearing the flag even when no HSV mode is set makes a later change of mode convert the new
    // table.
    if (colourTableChanged) plan.topHsvValid = 0;

    if (!(plan.scaleValid >> fullScale & 1)) {
        std::memcpy(plan.scale[fullScale], alphaAtFullOpacity.data(), sizeof plan.scale[fullScale]);
        plan.scaleBits[fullScale] = bitsOf(100.0);
        plan.scaleValid |= uint8_t(1 << fullScale);
    }
    // Claiming the full table up front keeps alphaScaleOf from overwriting it.
    uint8_t used = 0, claimed = uint8_t(1 << fullScale);
    bool straight = true, oneEdge = true, oneKeep = true, fullOpacity = true, own = true;
    int groups = 0;
    for (int i = 0; i < channelCount; ++i) {
        const int from = sourceOf(settings, i);
        plan.from[i] = static_cast<uint8_t>(from);
        plan.kind[i] = kindOf(i, settings.compositeMode[i]);
        // An edge opacity of 25 keeps 0.75, so the edge term falls to 0.25 where the edge factor
        // is 0.
        plan.keep[i] = 1 - self.curEdgeOpacity[i] / 100;
        plan.edgeSlot[i] = 0;
        plan.alphaScale[i] = fullScale;
        if (!self.channelInUse[i]) continue;
        // Must precede the update of used, whose zero marks the first channel in use.
        if (used == 0) plan.sharedKeep = plan.keep[i];
        oneKeep = oneKeep && bitsOf(plan.keep[i]) == bitsOf(plan.sharedKeep);
        used |= uint8_t(1 << i);
        plan.alphaScale[i] = alphaScaleOf(plan, self.curTextureOpacity[i], claimed);
        fullOpacity = fullOpacity && plan.alphaScale[i] == fullScale;
        own = own && from == i;
        straight = straight && plan.kind[i] == kindNormal && plan.alphaScale[i] == fullScale;
        // At an edge opacity of 100 the edge term is exactly 1 (e is finite).
        if (plan.keep[i] == 0) continue;
        const uint64_t bits = bitsOf(self.curEdgeThreshold[i]);
        int g = 0;
        while (g < groups && bitsOf(plan.threshold[g]) != bits)
            ++g;
        if (g == groups) plan.threshold[groups++] = self.curEdgeThreshold[i];
        // An inverted channel on the second threshold gets slot 3, where evaluate puts (1 - e) -
        // 1.
        plan.edgeSlot[i] = static_cast<uint8_t>(2 * g + (settings.edgeInvert[i] == 1 ? 1 : 0));
        oneEdge = oneEdge && plan.edgeSlot[i] == 0;
    }
    straight = straight && oneEdge;
    // One mode of 1..12 on every channel in use (what a surface set to a
    // mode as a whole has): evaluate's paths for it fix the mode.
    int uniform = -1;
    // Ends at -1 with no channel in use and at 0 for mixed modes or Normal; neither gets a mode
    // path.
    for (int i = 0; i < channelCount; ++i) {
        if (!(used >> i & 1)) continue;
        const int mode = settings.compositeMode[i];
        if (uniform < 0) {
            uniform = mode;
        } else if (mode != uniform) {
            uniform = 0;
            break;
        }
    }
    plan.usedMask = used;
    plan.edgeCount = static_cast<uint8_t>(groups);
    const bool allSix = used == (1 << channelCount) - 1;
    plan.path = static_cast<uint8_t>(
        (groups > 0 ? pathEdge : 0) | (straight ? pathStraight : 0) |
        (straight && allSix ? pathAllSix : 0) | (oneEdge ? pathOneEdge : 0) |
        (groups > 0 && oneEdge && oneKeep ? pathOneKeep : 0) |
        (allSix && fullOpacity ? pathSixFull : 0) | (own ? pathOwnSources : 0));
    // For example, mode 3 on some channels with a shared edge term gives 4 * 3 + 2 + 1 = 15.
    const bool sharedEdge = groups > 0 && oneEdge && oneKeep;
    plan.modePath = static_cast<uint8_t>(
        uniform >= 1 && uniform <= modeLuminosity && own && (groups == 0 || sharedEdge)
            ? modePathOf(uniform, allSix && fullOpacity, sharedEdge)
            : 0);
    const uint8_t colourKind = plan.kind[channelColor];
    // The cache key holds the base colour and the table byte taken, but not the mode, so entries
    // of another mode would match wrongly. A new colour table needs no clearing.
    if (colourKind == kindColourHsv && self.hsvCache.mode != settings.compositeMode[channelColor]) {
        std::memset(self.hsvCache.entries, 0, sizeof self.hsvCache.entries);
        self.hsvCache.mode = settings.compositeMode[channelColor];
    }
    if ((used & 1) && (colourKind == kindColourColor || colourKind == kindColourHsv) &&
        !plan.topHsvValid)
        convertColourTable(self);
}

// Opacities and thresholds stay as last sampled; modes, source choices and inversion are read
// afresh.
void followSettings(const InstanceSettings &settings, RenderState &state) {
    // Only frameUpdate writes the tables: the colour table is as last planned.
    prepareFramePlan(settings, state, false);
}

} // namespace tintaro
