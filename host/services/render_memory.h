// The stand-in host's "Global Render Memory": process-wide named blocks.
#pragma once

#include "core/host_abi.h"

namespace tintaro::host {

// The service table. find(name) gives the block of that name or null;
// create(name, bytes) gives a new zero-filled block that the host owns until
// clearRenderMemory. Creating a name that exists replaces the old block's
// entry (the old block stays allocated, so pointers to it stay valid, until
// clearRenderMemory). A null name or a size below 1 gives null.
const RenderMemoryService &renderMemoryService();

// Releases every block; pointers the module kept become invalid.
void clearRenderMemory();

} // namespace tintaro::host
