// The built-in demo scene, rendered when no scene file is given: the default
// blue-to-red gradient, rings and an edge glow, several channels at once, a
// composite mode and a master/slave pair, on a reflecting floor.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/renderer/scene.h"

namespace tintaro::host {

// The demo scene as scene-file JSON.
std::string_view demoSceneText();

// The demo scene parsed; nullopt with error only if the module's formats
// refuse it.
std::optional<Scene> demoScene(std::string &error);

} // namespace tintaro::host
