// Placeholder until the frame update lands.
#include "render/frame_update.h"

namespace tintaro {

int32_t frameUpdate(void * /*instance*/, int32_t /*frame*/, double /*time*/) { return 0; }

} // namespace tintaro
