// Shared by the renderer tests: the built module, started once, and a way
// to render a scene given as JSON text.
#pragma once

#include <string_view>

#include "core/host_abi.h"
#include "host/image/png_writer.h"
#include "host/scene/scene.h"

namespace tintaro::test {

using host::Image;
using host::Scene;

// The shader operations of the built tintaro.p; fails the test run if it cannot load.
const ShaderOps &moduleOps();

// The scene in text; a parse error fails the current test.
Scene sceneFrom(std::string_view text);

// Renders one frame of the scene in text at width x height with the module.
Image render(std::string_view text, int width, int height, int frame = 0);
// Renders one frame of scene at width x height with the module.
Image render(const Scene &scene, int width, int height, int frame = 0);

} // namespace tintaro::test
