// What evaluate needs and what does not change within a frame, decided once
// per frame and again at each change of the settings between frames
// (FramePlan in render/render_state.h).
#pragma once

#include <cstdint>

#include "core/instance_settings.h"
#include "render/render_state.h"

namespace tintaro {

// How a channel forms its composite. Modes 1..8 are their own kind, so
// that evaluate's one switch per channel reaches the mode's arithmetic.
enum ChannelKind : uint8_t {
    kindNormal = 0,
    kindGreyBase = modeLighten +
                   1, // scalar channel, modes 9, 10, 11 and above 12: the base on the 0..255 scale
    kindGreyTop,      // scalar channel, Luminosity: the table value on the 0..255 scale
    kindColourColor,  // colour channel, Color: the table's hue and saturation, the base's value
    kindColourHsv,    // colour channel, the other modes above 8
};

// The kind of channel's composite under mode.
constexpr ChannelKind kindOf(int channel, uint8_t mode) {
    if (mode <= modeLighten) return static_cast<ChannelKind>(mode); // Normal too
    if (channel == channelColor) return mode == modeColor ? kindColourColor : kindColourHsv;
    return mode == modeLuminosity ? kindGreyTop : kindGreyBase;
}

// The straight paths of evaluate, as bits of FramePlan::path. The bits
// evaluate's straight paths are chosen by come first, so that one jump
// table covers them.
enum PlanPath : uint8_t {
    pathEdge = 1, // some channel in use needs the edge factor
    // Every channel in use is in Normal mode (with any source value), has a
    // texture opacity of 100 and, where it needs the edge factor, one
    // threshold shared by all, not inverted.
    pathStraight = 2,
    pathAllSix = 4,     // with pathStraight: all six channels are in use
    pathOwnSources = 8, // every channel in use looks up with its own source value
    // With pathOneEdge: every channel in use has the same edge opacity, so
    // that the edge term is one for all (FramePlan::sharedKeep).
    pathOneKeep = 16,
    pathOneEdge = 32, // the channels that need the edge factor share one threshold, not inverted
    pathSixFull = 64, // all six channels in use, each at a texture opacity of 100
};

// evaluate's path for a surface in one mode m of 1..12 (FramePlan::modePath):
// every channel in use in m with its own source value, and no edge factor or
// one edge term shared by all. 4 m, + 2 unless all six are in use at a
// texture opacity of 100, + 1 with the edge term.
inline constexpr int modePathCount = 4 * (modeLuminosity + 1);
constexpr int modePathOf(int mode, bool sixFull, bool sharedEdge) {
    return 4 * mode + (sixFull ? 0 : 2) + (sharedEdge ? 1 : 0);
}

// The channel whose source value channel i looks up; a damaged choice
// falls back to the channel itself.
inline int sourceOf(const SavedFields &settings, int i) {
    return settings.sourceChannel[i] < channelCount ? settings.sourceChannel[i] : i;
}

// Makes the plan from the settings and the state's current values and tables.
// colourTableChanged tells that spectrumTables[0] was written since the
// last plan, so that its HSV entries are converted again when needed.
void prepareFramePlan(const InstanceSettings &settings, RenderState &self, bool colourTableChanged);

} // namespace tintaro
