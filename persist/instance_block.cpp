// Placeholder until the data block lands: loads nothing, saves nothing.
#include "persist/instance_block.h"

#include "core/settings.h"

namespace tintaro {

int32_t load(void *instance, const LoadState * /*state*/) {
    static_cast<ShaderInstance *>(instance)->version = currentVersion;
    return 0;
}

int32_t save(void * /*instance*/, const SaveState * /*state*/) { return 0; }

} // namespace tintaro
