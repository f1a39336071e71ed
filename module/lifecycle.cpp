// create, destroy, copy, init and cleanup.
//
// Ownership: every instance owns its morph keys and envelopes outright. copy
// gives the destination its own duplicates (new keys, envelopes made with the
// envelope service's create and copy), so releasing one record never touches
// another's storage.
#include "module/slots.h"

#include <new>

#include "module/instance.h"
#include "persist/instance_storage.h"
#include "render/render.h"

namespace tintaro {

void *create() noexcept {
    auto *instance = new (std::nothrow) ShaderInstance{};
    if (instance == nullptr) return nullptr;
    auto *key = new (std::nothrow) MorphKey(defaultMorphKey());
    if (key == nullptr) {
        delete instance;
        return nullptr;
    }
    InstanceSettings &settings = instance->settings;
    setDefaultFields(settings);
    settings.morphKeys[0] = key;
    settings.morphKeyCount = 1;
    // Value-initialisation left the slots empty, disabled 0, and render's
    // state zero: channelInUse 0, sharedBlock null, tables and current
    // values 0. The plan follows from them, for an evaluate before any frame.
    followSettings(settings, instance->render);
    return instance;
}

void destroy(void *instance) noexcept {
    if (instance == nullptr) return;
    ShaderInstance &self = recordOf(instance);
    releaseStorage(self.settings);
    delete &self;
}

int32_t copy(void *source, void *destination) noexcept {
    if (source == destination) return 0;
    const ShaderInstance &from = recordOf(source);
    ShaderInstance &to = recordOf(destination);
    if (!duplicateSettings(from.settings, to.settings)) return 1;
    to.render = from.render;
    return 0;
}

int32_t init(void *instance) noexcept {
    attachSharedBlock(recordOf(instance).render);
    return 0;
}

void cleanup(void * /*instance*/) noexcept {}

} // namespace tintaro
