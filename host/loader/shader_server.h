// Starts the shader server of a module: load, find, enter.
#pragma once

#include <optional>
#include <string>

#include "core/host_abi.h"
#include "host/loader/module_loader.h"

namespace tintaro::host {

inline constexpr const char *shaderClassName = "ShaderHandler";
inline constexpr const char *interfaceClassName = "ShaderInterface";
inline constexpr const char *serverName = "Tintaro";

struct ShaderServer {
    LoadedModule module; // keeps the module loaded while ops are used
    ShaderOps ops;       // as filled by the module's shaderEntry
};

// Loads the module at modulePath, finds its "ShaderHandler" server named
// "Tintaro" and calls its entry with version 1, globalLookup and a table to
// fill; every one of the ten slots must then be filled. On failure error
// holds a one-line reason and nothing stays loaded.
std::optional<ShaderServer> startShaderServer(const std::string &modulePath, std::string &error);

} // namespace tintaro::host
