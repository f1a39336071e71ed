/*
 * Picks what the preview renders: the given scene unchanged, or a small scene built around one
 * copied surface with the demo's light. The indexes are checked first, and the result says where
 * the edited shader block lies in whichever scene is returned.
 */
#include "host/preview/preview_scene.h"

#include <string>

#include "host/scene/demo_scene.h"

namespace tintaro::host::preview {

Result<Stage> stageNamed(std::string_view name) {
    if (name == "scene") return Stage::scene;
    if (name == "sphere") return Stage::sphere;
    if (name == "plane") return Stage::plane;
    return failure("--preview takes sphere, plane, scene or none, not '" + std::string(name) + "'");
}

Result<PreviewScene> previewScene(const Scene &scene, int surface, int shader, Stage stage) {
    // The surface index is proved valid before it is used to reach shaderBlocks.
    if (surface < 0 || surface >= static_cast<int>(scene.surfaces.size()) || shader < 0 ||
        shader >=
            static_cast<int>(scene.surfaces[static_cast<std::size_t>(surface)].shaderBlocks.size()))
        return failure("the preview has no such shader");
    if (stage == Stage::scene) return PreviewScene{scene, surface, shader};
    const Result<Scene> demo = demoScene();
    if (!demo) return demo.error();
    PreviewScene stand;
    stand.scene.lights = demo->lights;
    stand.scene.background = demo->background;
    stand.scene.ambient = demo->ambient;
    // The frame rate comes from the edited scene, unlike the light around it.
    stand.scene.fps = scene.fps;
    stand.scene.maxDepth = demo->maxDepth;
    // The only surface here, so it has index 0: stand.surface keeps its default and object.surface
    // is set to match. The shader index stays valid because all the surface's blocks are copied.
    stand.scene.surfaces.push_back(scene.surfaces[static_cast<std::size_t>(surface)]);
    stand.shader = shader;
    Object object;
    object.surface = 0;
    if (stage == Stage::sphere) {
        object.kind = ObjectKind::sphere;
        stand.scene.camera.position = {0, 0.6, 4.2};
        stand.scene.camera.target = {0, 0, 0};
        stand.scene.camera.fieldOfView = 34;
    } else {
        // An upright square tile seen a little from the side: what changes
        // with height across the surface shows, and the light falls across it.
        object.kind = ObjectKind::box;
        object.size = {2.4, 2.4, 0.05};
        // Moving 1.2 aside at a depth of 4.4 turns the view about 15 degrees off the tile's face.
        stand.scene.camera.position = {1.2, 0.6, 4.4};
        stand.scene.camera.target = {0, 0, 0};
        stand.scene.camera.fieldOfView = 38;
    }
    stand.scene.objects.push_back(object);
    return stand;
}

} // namespace tintaro::host::preview
