// The module's face to the host: the exported descriptor, the server table
// and the shader server's entry.
#include "core/operations.h"
#include "core/services.h"

namespace tintaro {

namespace {

uintptr_t startup() noexcept { return moduleStartupResult; }
void shutdown() noexcept {}

const ServerRecord serverTable[] = {
    {"ShaderHandler", "Tintaro", shaderEntry},
    {"ShaderInterface", "Tintaro", interfaceEntry},
    {nullptr, nullptr, nullptr},
};

} // namespace

// Every function the host reaches through the tables is noexcept, so that no
// C++ exception can unwind into the host's C frames.
static_assert(noexcept(startup()) &&noexcept(shutdown()));
static_assert(noexcept(shaderEntry(0, nullptr, nullptr, nullptr)) &&noexcept(
    interfaceEntry(0, nullptr, nullptr, nullptr)));
static_assert(noexcept(create()) &&noexcept(destroy(nullptr)) &&noexcept(
    copy(nullptr, nullptr)) &&noexcept(load(nullptr, nullptr)) &&noexcept(save(nullptr, nullptr))
                  &&noexcept(init(nullptr)) &&noexcept(cleanup(nullptr)) &&noexcept(frameUpdate(
                      nullptr, 0, 0.0)) &&noexcept(evaluate(nullptr,
                                                            nullptr)) &&noexcept(flags(nullptr)));

int32_t shaderEntry(int32_t version, GlobalLookup lookup, void *local,
                    void * /*serverData*/) noexcept {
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
