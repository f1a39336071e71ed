#include "host/loader/shader_server.h"

#include <utility>

#include "host/services/registry.h"

namespace tintaro::host {

namespace {

// Why a server entry failed, by its result.
std::string entryFault(int32_t result) {
    switch (result) {
    case serverBadVersion:
        return "the shader server does not support interface version 1";
    case serverMissingService:
        return "the shader server is missing a host service";
    default:
        return "the shader server's entry returned " + std::to_string(result);
    }
}

// The index of the first slot left null, or -1.
int firstEmptySlot(const ShaderOps &ops) {
    const void *const slots[] = {
        reinterpret_cast<const void *>(ops.create),
        reinterpret_cast<const void *>(ops.destroy),
        reinterpret_cast<const void *>(ops.copy),
        reinterpret_cast<const void *>(ops.load),
        reinterpret_cast<const void *>(ops.save),
        reinterpret_cast<const void *>(ops.init),
        reinterpret_cast<const void *>(ops.cleanup),
        reinterpret_cast<const void *>(ops.frameUpdate),
        reinterpret_cast<const void *>(ops.evaluate),
        reinterpret_cast<const void *>(ops.flags),
    };
    for (int slot = 0; slot < static_cast<int>(std::size(slots)); ++slot)
        if (slots[slot] == nullptr) return slot;
    return -1;
}

} // namespace

std::optional<ShaderServer> startShaderServer(const std::string &modulePath, std::string &error) {
    std::optional<LoadedModule> module = loadModule(modulePath, error);
    if (!module) return std::nullopt;
    const ServerEntry entry = module->findServer(shaderClassName, serverName);
    if (entry == nullptr) {
        error =
            "module '" + modulePath + "' has no " + shaderClassName + " server named " + serverName;
        return std::nullopt;
    }
    ShaderOps ops{};
    const int32_t result = entry(serverInterfaceVersion, globalLookup, &ops, nullptr);
    std::string fault = result != serverOk ? entryFault(result) : "";
    if (fault.empty() && firstEmptySlot(ops) >= 0)
        fault = "the shader server left slot " + std::to_string(firstEmptySlot(ops)) + " empty";
    if (!fault.empty()) {
        error = "module '" + modulePath + "': " + fault;
        return std::nullopt;
    }
    return ShaderServer{std::move(*module), ops};
}

} // namespace tintaro::host
