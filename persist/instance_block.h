// The instance data block kept in the host's scene.
#pragma once

#include "core/host_abi.h"

namespace tintaro {

// ShaderOps slot 3. Reads the block at the state's place into the instance,
// all or nothing: a block that ends early, has a key count outside 1..1024
// or whose envelope data the envelope service refuses leaves the instance as
// it was. Values out of range are brought into range. Data below version 200
// replaces only the fixed settings and key 0. With a mode other than 0
// nothing is read. In every case version ends as 210. Always 0.
int32_t load(void *instance, const LoadState *state);

// ShaderOps slot 4. Writes the block of version 210, each envelope through
// the envelope service's save. With a mode other than 0 nothing is written.
// Always 0.
int32_t save(void *instance, const SaveState *state);

} // namespace tintaro
