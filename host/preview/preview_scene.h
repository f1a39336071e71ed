// What a preview renders: the scene from its camera, or one object carrying
// the edited surface, lit like the demo scene.
#pragma once

#include <string_view>

#include "host/errors/result.h"
#include "host/scene/scene.h"

namespace tintaro::host::preview {

enum class Stage { scene, sphere, plane, ramp };
// "scene", "sphere", "plane" or "ramp".
Result<Stage> stageNamed(std::string_view name);

// The scene a preview renders, and which shader block in it is the edited one.
struct PreviewScene {
    Scene scene;
    int surface = 0; // index into scene.surfaces
    int shader = 0;  // index into that surface's shaderBlocks
};

// For Stage::scene the scene as it is; else a sphere or a plane with a copy
// of scene's surface number surface (its other shaders too) in the demo's light.
// Stage::ramp shows the whole spectrum: a wide tile across which the source
// values run 0..255 from left to right, and beside it a sphere of the same
// surface.
Result<PreviewScene> previewScene(const Scene &scene, int surface, int shader, Stage stage);

} // namespace tintaro::host::preview
