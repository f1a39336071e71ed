/*
 * Turns scene text or a parsed scene into one rendered image for the tests. The text overload
 * parses first and hands its result to the scene overload, which builds a new renderer per call on
 * shader operations shared by the whole process.
 */
#include "tests/host/raycast/render_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

#include "host/loader/shader_server.h"
#include "host/raycast/renderer.h"
#include "host/scene/scene_parse.h"

namespace tintaro::test {

using namespace tintaro::host;

const ShaderOps &moduleOps() {
    // Started on the first call and kept as a static, so the returned reference stays valid from
    // test to test.
    static Result<ShaderServer> server = [] {
        Result<ShaderServer> started = startShaderServer(TINTARO_MODULE_PATH);
        if (!started) {
            std::fprintf(stderr, "cannot start %s: %s\n", TINTARO_MODULE_PATH,
                         describe(started.error()).c_str());
            // Aborting keeps a failed result out of the static, which the unchecked server-> below
            // relies on.
            std::abort();
        }
        return started;
    }();
    return server->ops;
}

Scene sceneFrom(std::string_view text) {
    Result<Scene> scene = parseSceneText(text, "test scene", TINTARO_SOURCE_DIR);
    EXPECT_TRUE(scene.ok()) << (scene ? "" : describe(scene.error()));
    return scene ? std::move(scene).value() : Scene{};
}

Image render(std::string_view text, int width, int height, int frame) {
    return render(sceneFrom(text), width, height, frame);
}

Image render(const Scene &scene, int width, int height, int frame) {
    Renderer renderer(scene, moduleOps());
    const Result<void> started = renderer.start();
    EXPECT_TRUE(started.ok()) << (started ? "" : describe(started.error()));
    Image image;
    renderer.renderFrame(frame, width, height, image);
    return image;
}

} // namespace tintaro::test
