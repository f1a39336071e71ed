// Enters a module's servers by class and name, and starts the shader server:
// load, find, enter, check the operations.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/host_abi.h"
#include "host/errors/result.h"
#include "host/loader/module_loader.h"
#include "host/services/host_services.h"

namespace tintaro::host {

inline constexpr const char *shaderClassName = "ShaderHandler";
inline constexpr const char *interfaceClassName = "ShaderInterface";
inline constexpr const char *serverName = "Tintaro";

// Finds the server of class className named name in module (loaded from
// modulePath, which messages name) and calls its entry with version 1,
// host's lookup (binding host: see host_services.h) and serverData, the
// table the server fills.
Result<void> enterServer(HostServices &host, const LoadedModule &module,
                         const std::string &modulePath, std::string_view className,
                         std::string_view name, void *serverData);

// The index of the first of the ten slots of ops left null, or -1.
int firstEmptySlot(const ShaderOps &ops);

struct ShaderServer {
    // The host the module was entered with; on the heap, so that the
    // binding stays put when the server moves. Outlives the module's use.
    std::shared_ptr<HostServices> host;
    LoadedModule module; // keeps the module loaded while ops are used
    ShaderOps ops;       // as filled by the module's shaderEntry
};

// Loads the module at modulePath and enters its "ShaderHandler" server named
// "Tintaro" with host (a new one when null); every one of the ten slots
// must then be filled. On failure nothing stays loaded.
Result<ShaderServer> startShaderServer(const std::string &modulePath,
                                       std::shared_ptr<HostServices> host = nullptr);

} // namespace tintaro::host
