// The instance data block kept in the host's scene.
#pragma once

#include "core/host_abi.h"

namespace tintaro {

// ShaderOps slot 3. Always 0.
int32_t load(void *instance, const LoadState *state);
// ShaderOps slot 4. Always 0.
int32_t save(void *instance, const SaveState *state);

} // namespace tintaro
