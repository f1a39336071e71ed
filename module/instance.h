// The module's live record of one surface's use of the shader: the floors'
// parts side by side. The settings (with the storage they own) are read by
// render and kept by persist and the panel; render's state is render's
// alone. The host never sees inside it: every slot gets it as a void *.
#pragma once

#include "core/instance_settings.h"
#include "render/render_state.h"

namespace tintaro {

struct ShaderInstance {
    InstanceSettings settings;
    RenderState render;
};

inline ShaderInstance &recordOf(void *instance) { return *static_cast<ShaderInstance *>(instance); }

} // namespace tintaro
