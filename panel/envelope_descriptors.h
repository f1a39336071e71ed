// The four module-wide descriptors handed to the host's envelope editor, one
// per envelope group, shared by every slot of the group and every instance.
#pragma once

#include "core/host_abi.h"
#include "core/settings_model.h"

namespace tintaro {

extern EnvelopeDescriptor textureOpacityDescriptor;
extern EnvelopeDescriptor edgeOpacityDescriptor;
extern EnvelopeDescriptor edgeThresholdDescriptor;
extern EnvelopeDescriptor morphDescriptor;

// The descriptor of a group.
EnvelopeDescriptor &groupDescriptor(EnvelopeGroup group);

} // namespace tintaro
