// Once per frame: current parameters, morph position and the twelve tables.
#pragma once

#include "core/host_abi.h"

namespace tintaro {

// ShaderOps slot 7. The frame number is not used; time goes unchanged to
// every envelope evaluation. Always 0.
int32_t frameUpdate(void *instance, int32_t frame, double time);

} // namespace tintaro
