// The SDL2 front end: one window per open panel, showing the panel's
// surface and turning mouse and keyboard events into its input.
#pragma once

#include <memory>
#include <string>

#include "host/toolkit/front_end.h"

namespace tintaro::host::toolkit {

// null with error when SDL's video cannot start (no display).
std::unique_ptr<FrontEnd> makeWindowFrontEnd(std::string &error);
bool windowAvailable();

} // namespace tintaro::host::toolkit
