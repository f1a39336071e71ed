// The names by which scenes, preset JSON and summaries spell the settings'
// enumerations. Index = stored value.
#pragma once

#include <cstddef>
#include <iterator>

#include "core/settings_model.h"

namespace tintaro::host::names {

inline constexpr const char *channels[] = {"color",    "luminosity",   "diffuse",
                                           "specular", "reflectivity", "transparency"};
inline constexpr const char *alphaSpectra[] = {"colorAlpha",        "luminosityAlpha",
                                               "diffuseAlpha",      "specularAlpha",
                                               "reflectivityAlpha", "transparencyAlpha"};
inline constexpr const char *modes[] = {
    "Normal", "Multiply", "Screen", "Overlay",    "Difference", "Addition",  "Subtract",
    "Darken", "Lighten",  "Hue",    "Saturation", "Color",      "Luminosity"};
inline constexpr const char *linkRoles[] = {"master", "slave"};
inline constexpr const char *shapes[] = {"tcb", "linear", "stepped"};
inline constexpr const char *behaviours[] = {"constant", "repeat", "linear"};
// The per-channel envelope groups, in stored slot order: each group holds one
// slot per channel (slot = group * channelCount + channel), and the morph
// envelope takes the last slot.
inline constexpr const char *channelEnvelopes[] = {"textureOpacityEnvelope", "edgeOpacityEnvelope",
                                                   "edgeThresholdEnvelope"};
inline constexpr int channelEnvelopeGroups = static_cast<int>(std::size(channelEnvelopes));
inline constexpr int morphEnvelopeSlot = envelopeSlotCount - 1;
static_assert(channelEnvelopeGroups * channelCount + 1 == envelopeSlotCount,
              "one slot per channel and group, then the morph envelope");
inline constexpr std::size_t envelopeSlotOf(int group, int channel) {
    return static_cast<std::size_t>(group) * channelCount + static_cast<std::size_t>(channel);
}

} // namespace tintaro::host::names
