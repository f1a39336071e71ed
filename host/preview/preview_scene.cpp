#include "host/preview/preview_scene.h"

#include <string>

#include "host/scene/demo_scene.h"

namespace tintaro::host::preview {

Result<Stage> stageNamed(std::string_view name) {
    if (name == "scene") return Stage::scene;
    if (name == "sphere") return Stage::sphere;
    if (name == "plane") return Stage::plane;
    if (name == "ramp") return Stage::ramp;
    return failure("--preview takes ramp, sphere, plane, scene or none, not '" + std::string(name) +
                   "'");
}

Result<PreviewScene> previewScene(const Scene &scene, int surface, int shader, Stage stage) {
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
    stand.scene.fps = scene.fps;
    stand.scene.maxDepth = demo->maxDepth;
    stand.scene.surfaces.push_back(scene.surfaces[static_cast<std::size_t>(surface)]);
    stand.shader = shader;
    Object object;
    object.surface = 0;
    if (stage == Stage::ramp) {
        // The source values are the surface's values scaled to 0..255: the
        // colour (grey), luminosity and specular run 0..1 from the tile's left
        // edge to its right, and diffuse 1..0 against luminosity, so that the
        // tile is lit alike from end to end. Reflectivity and transparency
        // stay 0 so the spectrum, not the background, shows.
        constexpr double half = 1.3;
        Surface &ramped = stand.scene.surfaces[0];
        ramped.base = BaseValues{{0, 0, 0}, 0, 1, 0, 0, 0};
        ramped.ramp = Ramp{RampAxis::x, -half, half, BaseValues{{1, 1, 1}, 1, 0, 1, 0, 0}};
        object.kind = ObjectKind::box;
        object.center = {-0.75, 0, 0};
        object.size = {2 * half, 1.5, 0.05};
        stand.scene.objects.push_back(object);
        // The sphere beside it: the same surface in the round, its middle values.
        Object sphere;
        sphere.kind = ObjectKind::sphere;
        sphere.center = {1.45, 0, 0};
        sphere.radius = 0.7;
        stand.scene.objects.push_back(sphere);
        stand.scene.camera.position = {0.2, 0, 6.2};
        stand.scene.camera.target = {0.2, 0, 0};
        stand.scene.camera.fieldOfView = 34;
        return stand;
    }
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
        stand.scene.camera.position = {1.2, 0.6, 4.4};
        stand.scene.camera.target = {0, 0, 0};
        stand.scene.camera.fieldOfView = 38;
    }
    stand.scene.objects.push_back(object);
    return stand;
}

} // namespace tintaro::host::preview
