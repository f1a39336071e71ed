// The built-in demo scene, rendered when no scene file is given: the default
// blue-to-red gradient, rings and an edge glow, several channels at once, a
// composite mode and a master/slave pair, on a reflecting floor.
#pragma once

#include <string>
#include <string_view>

#include "host/errors/result.h"
#include "host/scene/scene.h"

namespace tintaro::host {

// The demo scene parsed; an error only if the module's formats refuse it.
Result<Scene> demoScene();
// The demo scene as the text of a scene file.
std::string_view demoSceneText();

} // namespace tintaro::host
