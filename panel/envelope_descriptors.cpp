/*
 * Defines one shared, writable descriptor per envelope group; interfaceEntry uses groupDescriptor
 * to set panelServices in each before it creates the panel.
 */
#include "panel/envelope_descriptors.h"

namespace tintaro {

EnvelopeDescriptor textureOpacityDescriptor = {
    nullptr, "Envelope: Texture Opacity", "Texture Opacity", 0, 100.0f, {}};
EnvelopeDescriptor edgeOpacityDescriptor = {
    nullptr, "Envelope: Edge Opacity", "Edge Opacity", 0, 100.0f, {}};
EnvelopeDescriptor edgeThresholdDescriptor = {
    nullptr, "Envelope: Edge Threshold", "Edge Threshold", 0, 1.0f, {}};
EnvelopeDescriptor morphDescriptor = {
    nullptr, "Envelope: Spectrum Morph", "Spectrum Morph", 0, 4.0f, {}};

EnvelopeDescriptor &groupDescriptor(EnvelopeGroup group) {
    switch (group) {
    case groupTextureOpacity:
        return textureOpacityDescriptor;
    case groupEdgeOpacity:
        return edgeOpacityDescriptor;
    case groupEdgeThreshold:
        return edgeThresholdDescriptor;
    // This serves the morph group and also a value that no case names, so a valid reference always
    // comes back.
    default:
        return morphDescriptor;
    }
}

} // namespace tintaro
