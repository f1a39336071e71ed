// Render's own state of one instance: the twelve tables, what frameUpdate
// derives from the settings once per frame, and the shared source block.
// Never saved; copy takes it over whole. The module's record
// (module/instance.h) holds one beside the instance's settings.
#pragma once

#include <cstdint>

#include "core/settings_model.h"
#include "rules/spectrum_table.h"

namespace tintaro {

// Six source values in ShadingChannel order, in the host's render memory
// under sharedBlockName.
struct SharedSourceBlock {
    int32_t values[channelCount];
};
static_assert(sizeof(SharedSourceBlock) == 24);
inline constexpr const char *sharedBlockName = "Tintaro";

// What evaluate follows: what the settings, the channels in use, the current
// values and the tables decide for every sample, worked out once. Made by
// frameUpdate and again wherever the settings or the channels in use change
// between frames (render/render.h), so that it always matches them.
struct FramePlan {
    uint8_t path;               // evaluate's straight path (render/frame_plan.h)
    uint8_t usedMask;           // bit i: channel i in use
    uint8_t edgeCount;          // distinct thresholds among the channels that need the edge factor
    uint8_t modePath;           // a surface in one mode: its path (render/frame_plan.h); 0: none
    uint8_t from[channelCount]; // source channel, a damaged choice replaced by the channel
    uint8_t kind[channelCount]; // how the composite is formed (render/frame_plan.h)
    uint8_t edgeSlot[channelCount]; // 2 * threshold group + (1 when inverted)
    double keep[channelCount];      // 1 - curEdgeOpacity / 100
    double sharedKeep;              // keep of every channel in use, on the paths with pathOneKeep
    double threshold[channelCount]; // by threshold group
    // Index into scale: alpha byte -> (a / 255 * texture opacity) / 100. An
    // index, not a pointer, so that a copy of the state stays its own.
    uint8_t alphaScale[channelCount];

    // (a / 255 * T) / 100 for every alpha byte, one table per distinct T;
    // the last one is the table of 100 percent.
    uint64_t scaleBits[channelCount + 1];
    uint8_t scaleValid; // bit k: scale[k] holds scaleBits[k]
    double scale[channelCount + 1][tableSize];

    // Colour table entries in HSV, for the colour channel's modes above 8;
    // valid until the colour table is rebuilt.
    uint8_t topHsvValid;
    struct TopHsv {
        uint8_t hue, saturation, value, grey; // grey: saturation 0
        // Colour mode: red, green and blue are the value times these (the
        // value itself, P, Q or T of the hue's sector).
        float factor[3];
    } topHsv[tableSize];
};

// The key bytes each set of tables was last built from, spectrum by
// spectrum, so that a frame whose bytes are unchanged builds nothing.
struct TableCache {
    MorphKey built[3];     // spectrumTables (built directly), workTables[0], workTables[1]
    uint16_t builtMask[3]; // bit s: table s was built from spectrum s of built[k]
    uint16_t fadeMask;     // bit s: spectrumTables[s] is workTables' cross-fade at fadeFraction
    double fadeFraction;
};

// The colour channel's composite under Hue, Saturation or Luminosity for a
// sample colour of byte components, keyed by that colour and the one table
// byte the mode takes (hue, saturation or value): a pure function of the
// key under one mode, kept so that a surface's recurring colours are
// converted once. Filled by evaluate; emptied by the frame plan when the
// colour channel's mode changes. Zeroed, it is empty.
inline constexpr int hsvCacheBits = 11; // 16 KiB: few collisions among a few hundred colours
struct HsvModeCache {
    uint8_t mode; // the mode of every filled entry
    struct Entry {
        uint32_t key; // red | green << 8 | blue << 16 | table byte << 24
        uint8_t rgb[3];
        uint8_t filled;
    } entries[1 << hsvCacheBits];
};

struct RenderState {
    SpectrumTable workTables[2][spectrumCount]; // static morph: lower [0], upper [1] key
    SpectrumTable spectrumTables[spectrumCount];
    uint8_t channelInUse[channelCount]; // set by flags from key 0
    SharedSourceBlock *sharedBlock;     // found or made by init; null without render memory
    double curTextureOpacity[channelCount];
    double curEdgeOpacity[channelCount];
    double curEdgeThreshold[channelCount];

    // Made by create, load, the panel's commit, flags and frameUpdate.
    FramePlan plan;
    TableCache tableCache;
    HsvModeCache hsvCache;
};

// Drops the table caches and the plan's own tables, so that the next
// frameUpdate builds every table afresh. For load, and for anyone who writes
// the tables or the current values other than frameUpdate; the plan is then
// made again (followSettings in render/render.h) before evaluate runs.
inline void forgetFrame(RenderState &state) {
    state.plan.scaleValid = 0;
    state.plan.topHsvValid = 0;
    state.tableCache.builtMask[0] = state.tableCache.builtMask[1] = 0;
    state.tableCache.builtMask[2] = state.tableCache.fadeMask = 0;
}

} // namespace tintaro
