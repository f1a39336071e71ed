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
// The per-channel envelope groups by EnvelopeGroup; their slots, and the
// morph envelope's, are the settings model's (envelopeSlotIndex, morphSlot).
inline constexpr const char *channelEnvelopes[] = {"textureOpacityEnvelope", "edgeOpacityEnvelope",
                                                   "edgeThresholdEnvelope"};
static_assert(std::size(channelEnvelopes) == groupMorph, "a name for each per-channel group");

} // namespace tintaro::host::names
