// Enters a module's servers by class and name, and starts the shader server:
// load, find, enter, check the operations.
#pragma once

#include <string>
#include <string_view>

#include "core/host_abi.h"
#include "host/errors/result.h"
#include "host/loader/module_loader.h"

namespace tintaro::host {

inline constexpr const char *shaderClassName = "ShaderHandler";
inline constexpr const char *interfaceClassName = "ShaderInterface";
inline constexpr const char *serverName = "Tintaro";

// Finds the server of class className named name in module (loaded from
// modulePath, which messages name) and calls its entry with version 1,
// globalLookup and serverData, the table the server fills.
Result<void> enterServer(const LoadedModule &module, const std::string &modulePath,
                         std::string_view className, std::string_view name, void *serverData);

// The index of the first of the ten slots of ops left null, or -1.
int firstEmptySlot(const ShaderOps &ops);

struct ShaderServer {
    LoadedModule module; // keeps the module loaded while ops are used
    ShaderOps ops;       // as filled by the module's shaderEntry
};

// Loads the module at modulePath and enters its "ShaderHandler" server named
// "Tintaro"; every one of the ten slots must then be filled. On failure
// nothing stays loaded.
Result<ShaderServer> startShaderServer(const std::string &modulePath);

} // namespace tintaro::host
