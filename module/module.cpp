// The module's face to the host: the exported descriptor, the server table,
// the shader server's entry and the slots it hands the host, each adapting
// the contract's void * instance to the floors' own entry points.
#include "core/services.h"
#include "module/instance.h"
#include "module/slots.h"
#include "persist/instance_block.h"
#include "render/render.h"

namespace tintaro {

namespace {

uintptr_t startup() noexcept { return moduleStartupResult; }
void shutdown() noexcept {}

} // namespace

int32_t load(void *instance, const LoadState *state) noexcept {
    ShaderInstance &self = recordOf(instance);
    loadSettings(self.settings, state);
    forgetFrame(self.render);
    followSettings(self.settings, self.render);
    return 0;
}

int32_t save(void *instance, const SaveState *state) noexcept {
    saveSettings(recordOf(instance).settings, state);
    return 0;
}

int32_t frameUpdate(void *instance, int32_t /*frame*/, double time) noexcept {
    ShaderInstance &self = recordOf(instance);
    updateFrame(self.settings, self.render, time);
    return 0;
}

void evaluate(void *instance, ShadingRecord *record) noexcept {
    ShaderInstance &self = recordOf(instance);
    shade(self.settings, self.render, *record);
}

uint32_t flags(void *instance) noexcept {
    ShaderInstance &self = recordOf(instance);
    return channelFlags(self.settings, self.render);
}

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

namespace {

const ServerRecord serverTable[] = {
    {"ShaderHandler", "Tintaro", shaderEntry},
    {"ShaderInterface", "Tintaro", interfaceEntry},
    {nullptr, nullptr, nullptr},
};

} // namespace

} // namespace tintaro

extern "C" __attribute__((visibility("default"))) const ModuleDescriptor _mod_descrip = {
    moduleSyncWord,   moduleSysVersion,  moduleMachine,
    tintaro::startup, tintaro::shutdown, tintaro::serverTable,
};
