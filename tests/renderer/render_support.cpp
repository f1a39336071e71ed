/*
 * Turns scene text into a rendered image for the tests, going through the module at
 * TINTARO_MODULE_PATH, which is started once and shared by later calls.
 */
#include "tests/renderer/render_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

#include "host/loader/shader_server.h"
#include "host/renderer/renderer.h"
#include "host/renderer/scene_parse.h"

namespace tintaro::host::testing {

const ShaderOps &moduleOps() {
    // Initialised on the first call and kept until exit, so the returned reference stays valid. A
    // failed start aborts, since no render could follow.
    static std::optional<ShaderServer> server = [] {
        std::string error;
        auto started = startShaderServer(TINTARO_MODULE_PATH, error);
        if (!started) {
            std::fprintf(stderr, "cannot start %s: %s\n", TINTARO_MODULE_PATH, error.c_str());
            std::abort();
        }
        return started;
    }();
    return server->ops;
}

Scene sceneFrom(std::string_view text) {
    std::string error;
    std::optional<Scene> scene = parseSceneText(text, "test scene", TINTARO_SOURCE_DIR, error);
    EXPECT_TRUE(scene.has_value()) << error;
    // The failed check is recorded but does not stop the caller, which goes on with an empty
    // scene.
    return scene ? *scene : Scene{};
}

Image render(std::string_view text, int width, int height, int frame) {
    const Scene scene = sceneFrom(text);
    Renderer renderer(scene, moduleOps());
    std::string error;
    EXPECT_TRUE(renderer.start(error)) << error;
    Image image;
    renderer.renderFrame(frame, width, height, image);
    return image;
}

} // namespace tintaro::host::testing
