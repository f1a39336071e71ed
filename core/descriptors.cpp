// The four envelope descriptors, one per envelope group, shared by every slot
// of the group and every instance.
#include "core/settings.h"

namespace tintaro {

EnvelopeDescriptor textureOpacityDescriptor = {
    nullptr, "Envelope: Texture Opacity", "Texture Opacity", 0, 100.0f, {}};
EnvelopeDescriptor edgeOpacityDescriptor = {
    nullptr, "Envelope: Edge Opacity", "Edge Opacity", 0, 100.0f, {}};
EnvelopeDescriptor edgeThresholdDescriptor = {
    nullptr, "Envelope: Edge Threshold", "Edge Threshold", 0, 1.0f, {}};
EnvelopeDescriptor morphDescriptor = {
    nullptr, "Envelope: Spectrum Morph", "Spectrum Morph", 0, 4.0f, {}};

} // namespace tintaro
