// Once per sample: recolours the channels in use of one shading record.
#pragma once

#include "core/host_abi.h"

namespace tintaro {

// ShaderOps slot 8.
void evaluate(void *instance, ShadingRecord *record);

} // namespace tintaro
