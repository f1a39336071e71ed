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

uintptr_t startup() { return moduleStartupResult; }
void shutdown() {}

} // namespace

int32_t load(void *instance, const LoadState *state) {
    ShaderInstance &self = recordOf(instance);
    loadSettings(self.settings, state);
    forgetFrame(self.render);
    return 0;
}

int32_t save(void *instance, const SaveState *state) {
    saveSettings(recordOf(instance).settings, state);
    return 0;
}

int32_t frameUpdate(void *instance, int32_t /*frame*/, double time) {
    ShaderInstance &self = recordOf(instance);
    updateFrame(self.settings, self.render, time);
    return 0;
}

void evaluate(void *instance, ShadingRecord *record) {
    const ShaderInstance &self = recordOf(instance);
    shade(self.settings, self.render, *record);
}

uint32_t flags(void *instance) {
    ShaderInstance &self = recordOf(instance);
    return channelFlags(self.settings, self.render);
}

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
