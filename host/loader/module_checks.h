// Checks of a loaded module's descriptor, shared by the loader.
#pragma once

#include <string>

#include "core/host_abi.h"

namespace tintaro::host {

// Empty when symbol, as found by dlsym, is a data object of the module at
// least as large as a ModuleDescriptor; else a reason.
std::string checkDescriptorSymbol(const void *symbol, void *moduleHandle);

// Empty when the descriptor's words, startup result and server table are
// sound; else a reason (without the path). moduleHandle is the dlopen
// handle, used to tell that the server table lies inside the module.
std::string checkDescriptor(const ModuleDescriptor &descriptor, void *moduleHandle);

} // namespace tintaro::host
