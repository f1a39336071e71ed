// The studio's SDL2 window: the scene's render with a frame slider, play
// and stop, and a progress bar; the surface list with each surface's
// shaders; a click on the picture selects the surface under it; a double
// click on a shader, or Enter, opens its panel in a child process; Ctrl+S
// saves; closing with unsaved edits asks first. Drawn with the toolkit's look.
#pragma once

#include <cstddef>
#include <string>

#include "core/host_abi.h"
#include "host/errors/result.h"
#include "host/studio/studio_model.h"

namespace tintaro::host::studio {

struct StudioOptions {
    std::string executable = "/proc/self/exe"; // runs the panels
    std::string module;                        // the panels' --module
    int width = 480, height = 360;             // of the picture
    int firstFrame = 0, lastFrame = 0;
    // The most the rendered frames may hold; the frames far from the slider go first.
    std::size_t cacheBytes = static_cast<std::size_t>(-1);
};

// Starts SDL's video by the toolkit's rules: an error without a display.
Result<void> startStudioVideo();

// Shows the studio on model until it is closed; ops is the started module.
// An error when the window cannot be made.
Result<void> runStudio(StudioModel &model, const ShaderOps &ops, const StudioOptions &options);

} // namespace tintaro::host::studio
