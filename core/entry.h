// The two server entry functions listed in the module's server table.
#pragma once

#include "core/host_abi.h"

namespace tintaro {

// "ShaderHandler": looks up the host services and fills the ShaderOps table
// that local points at. 0 done, 1 version not 1, 2 a service missing (the
// table is then left unfilled).
int32_t shaderEntry(int32_t version, GlobalLookup lookup, void *local, void *serverData);

// "ShaderInterface": opens the settings panel on the instance that local
// points at. 0 done, 1 version not 1, 2 a service missing.
int32_t interfaceEntry(int32_t version, GlobalLookup lookup, void *local, void *serverData);

} // namespace tintaro
