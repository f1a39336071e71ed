// What the shader tells the host before rendering: the shared block and the
// channels in use.
#include <cstring>

#include "core/services.h"
#include "render/frame_plan.h"
#include "render/render.h"

namespace tintaro {

void attachSharedBlock(RenderState &state) {
    const RenderMemoryService *memory = services.renderMemory;
    if (memory == nullptr) return;
    void *block = memory->find(sharedBlockName);
    if (block == nullptr) block = memory->create(sharedBlockName, sizeof(SharedSourceBlock));
    state.sharedBlock = static_cast<SharedSourceBlock *>(block);
}

uint32_t channelFlags(const InstanceSettings &settings, RenderState &state) {
    if (settings.disabled == 1) return 0;
    const MorphKey &key = *settings.morphKeys[0];
    uint32_t bits = 1;
    uint8_t inUse[channelCount];
    for (int i = 0; i < channelCount; ++i) {
        inUse[i] = 0;
        for (int j = 0; j < pointCount; ++j)
            inUse[i] |= key.active[i][j] == 1 ? 1 : 0;
        if (inUse[i]) bits |= 1u << (i + 1);
    }
    // evaluate shades the channels in use by the plan: it follows them.
    if (std::memcmp(inUse, state.channelInUse, sizeof inUse) != 0) {
        std::memcpy(state.channelInUse, inUse, sizeof inUse);
        prepareFramePlan(settings, state, false);
    }
    return bits;
}

} // namespace tintaro
