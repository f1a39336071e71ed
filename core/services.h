// Module-wide host services, looked up by shaderEntry and used by every
// instance, the presets and the panel.
#pragma once

#include "core/host_abi.h"

namespace tintaro {

struct ModuleServices {
    const RenderMemoryService *renderMemory;
    const EnvelopeService *envelopes;
};

// Written by each call of shaderEntry; the host enters the shader server
// before anything else of the module runs.
extern ModuleServices services;

} // namespace tintaro
