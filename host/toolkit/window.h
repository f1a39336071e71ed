// The SDL2 front end: one window per open panel, showing the panel's
// surface and turning mouse and keyboard events into its input.
#pragma once

#include "host/errors/result.h"
#include "host/toolkit/front_end.h"

#include <memory>

namespace tintaro::host::toolkit {

// Fails when SDL's video cannot start (no display).
Result<std::unique_ptr<FrontEnd>> makeWindowFrontEnd();
bool windowAvailable();

} // namespace tintaro::host::toolkit
