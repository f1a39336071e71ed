// The names by which scenes, preset JSON and summaries spell the settings'
// enumerations. Index = stored value.
#pragma once

#include <cstddef>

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
// The three per-channel envelope groups, in stored slot order (slot = group * 6 + channel);
// the morph envelope is slot 18.
inline constexpr const char *channelEnvelopes[] = {"textureOpacityEnvelope", "edgeOpacityEnvelope",
                                                   "edgeThresholdEnvelope"};
inline constexpr int morphEnvelopeSlot = 18;
inline constexpr std::size_t envelopeSlotOf(int group, int channel) {
    return static_cast<std::size_t>(group) * 6 + static_cast<std::size_t>(channel);
}

} // namespace tintaro::host::names
