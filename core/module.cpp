// The module's face to the host: the exported descriptor, the server table
// and the shader server's entry.
#include "core/operations.h"
#include "core/services.h"

namespace tintaro {

namespace {

uintptr_t startup() { return moduleStartupResult; }
void shutdown() {}

const ServerRecord serverTable[] = {
    {"ShaderHandler", "Tintaro", shaderEntry},
    {"ShaderInterface", "Tintaro", interfaceEntry},
    {nullptr, nullptr, nullptr},
};

} // namespace

int32_t shaderEntry(int32_t version, GlobalLookup lookup, void *local, void * /*serverData*/) {
    if (version != serverInterfaceVersion) return serverBadVersion;
    // Kept only when both are found: a failed entry must not take the services
    // away from instances that an earlier entry served.
    const ModuleServices found = {
        static_cast<const RenderMemoryService *>(lookup(GLOBAL_RENDER_MEMORY, 0)),
        static_cast<const EnvelopeService *>(lookup(GLOBAL_ENVELOPE_HANDLER, 0)),
    };
    if (found.renderMemory == nullptr || found.envelopes == nullptr) return serverMissingService;
    services = found;

    auto *ops = static_cast<ShaderOps *>(local);
    ops->create = create;
    ops->destroy = destroy;
    ops->copy = copy;
    ops->load = load;
    ops->save = save;
    ops->init = init;
    ops->cleanup = cleanup;
    ops->frameUpdate = frameUpdate;
    ops->evaluate = evaluate;
    ops->flags = flags;
    return serverOk;
}

} // namespace tintaro

extern "C" __attribute__((visibility("default"))) const ModuleDescriptor _mod_descrip = {
    moduleSyncWord,   moduleSysVersion,  moduleMachine,
    tintaro::startup, tintaro::shutdown, tintaro::serverTable,
};
