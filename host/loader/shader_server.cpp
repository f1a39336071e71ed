/*
 * Brings a module's server into use in stages: load the module, find the entry by class and name,
 * call it so that the server fills a table, then look for gaps in that table. startShaderServer
 * runs the stages for the shader server and hands the result on as one object; enterServer does
 * the finding and calling for any class, since the table goes in untyped. A stage that fails ends
 * the start with an error, and the helpers at the top word those of the entry.
 */
#include "host/loader/shader_server.h"

#include "host/services/host_services.h"
#include <utility>

namespace tintaro::host {

namespace {

// How messages name the server of a class.
std::string serverNoun(std::string_view className) {
    return className == shaderClassName ? std::string("the shader server")
                                        : "the " + std::string(className) + " server";
}

// Why a server entry failed, by its result.
std::string entryFault(std::string_view className, int32_t result) {
    switch (result) {
    case serverBadVersion:
        return serverNoun(className) + " does not support interface version 1";
    case serverMissingService:
        return serverNoun(className) + " is missing a host service";
    default:
        return serverNoun(className) + "'s entry returned " + std::to_string(result);
    }
}

} // namespace

// The order of this list gives a slot its number in startShaderServer's message: a table without
// load is reported as slot 3.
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

Result<void> enterServer(HostServices &host, const LoadedModule &module,
                         const std::string &modulePath, std::string_view className,
                         std::string_view name, void *serverData) {
    const ServerEntry entry = module.findServer(className, name);
    if (entry == nullptr)
        return failure("module '" + modulePath + "' has no " + std::string(className) +
                       " server named " + std::string(name));
    const int32_t result = entry(serverInterfaceVersion, enterWith(host), serverData, nullptr);
    if (result != serverOk)
        return failure("module '" + modulePath + "': " + entryFault(className, result));
    return {};
}

Result<ShaderServer> startShaderServer(const std::string &modulePath,
                                       std::shared_ptr<HostServices> host) {
    Result<LoadedModule> module = loadModule(modulePath);
    if (!module) return module.error();
    if (host == nullptr) host = std::make_shared<HostServices>();
    // Zeroed first, so that an operation the server does not set stays null and firstEmptySlot
    // finds it.
    ShaderOps ops{};
    if (Result<void> entered =
            enterServer(*host, *module, modulePath, shaderClassName, serverName, &ops);
        !entered)
        return entered.error();
    if (const int slot = firstEmptySlot(ops); slot >= 0)
        return failure("module '" + modulePath + "': the shader server left slot " +
                       std::to_string(slot) + " empty");
    // Moving the pointer leaves the HostServices at the address that enterServer bound. Members
    // are destroyed in reverse order, so the module is let go before this hold on the host.
    return ShaderServer{std::move(host), std::move(module).value(), ops};
}

} // namespace tintaro::host
