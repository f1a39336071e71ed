// The studio's background render: frames dealt to several worker processes
// are those one worker renders, byte for byte, and a scene the module
// refuses is told, not waited for.
#include "host/scene/shader_block.h"
#include "host/studio/render_worker.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "host/loader/shader_server.h"
#include "host/raycast/renderer.h"
#include "host/scene/demo_scene.h"
#include "host/scene/scene_parse.h"

namespace tintaro::host::studio {
namespace {

// Every frame of first..last at 40x30 as a crew of `processes` renders them.
std::vector<std::vector<uint8_t>> frames(const ShaderOps &ops, const Scene &scene, int first,
                                         int last, int processes, std::string *failure = nullptr) {
    FrameCache cache(first, last);
    std::mutex mutex;
    std::condition_variable woken;
    {
        RenderWorker worker(
            ops, cache, 40, 30,
            [&] {
                const std::lock_guard lock(mutex);
                woken.notify_all();
            },
            processes);
        worker.want(first + (last - first) / 2);
        worker.setScene(scene);
        std::unique_lock lock(mutex);
        const bool done = woken.wait_for(lock, std::chrono::seconds(60), [&] {
            return cache.count() == cache.size() || !worker.failure().empty();
        });
        EXPECT_TRUE(done) << "no frames came";
        if (failure != nullptr) *failure = worker.failure();
    }
    std::vector<std::vector<uint8_t>> pictures;
    for (int frame = first; frame <= last; ++frame) {
        const std::shared_ptr<const Image> image = cache.find(frame);
        pictures.push_back(image ? image->rgb : std::vector<uint8_t>());
    }
    return pictures;
}

TEST(RenderWorker, ACrewRendersTheFramesOneWorkerDoes) {
    Result<ShaderServer> server = startShaderServer(TINTARO_MODULE_PATH);
    ASSERT_TRUE(server) << server.error().message;
    std::vector<std::pair<std::string, Scene>> scenes;
    Result<Scene> demo = demoScene();
    ASSERT_TRUE(demo);
    scenes.emplace_back("demo", std::move(*demo));
    // master_slave left out: a slave's first sample of a frame sees the
    // master sample its process shaded last, whichever frame that was in.
    for (const char *file :
         {"composite_modes", "edge_falloff", "envelopes", "morph", "preset_scene"}) {
        Result<Scene> scene =
            loadSceneFile(std::string(TINTARO_SOURCE_DIR "/examples/") + file + ".json");
        ASSERT_TRUE(scene) << file;
        scenes.emplace_back(file, std::move(*scene));
    }
    for (const auto &[name, scene] : scenes) {
        SCOPED_TRACE(name);
        const auto serial = frames(server->ops, scene, 0, 7, 1);
        const auto crew = frames(server->ops, scene, 0, 7, 4);
        ASSERT_EQ(serial.size(), 8u);
        for (std::size_t i = 0; i < serial.size(); ++i) {
            EXPECT_EQ(serial[i].size(), 40u * 30 * 3) << "frame " << i;
            EXPECT_EQ(crew[i], serial[i]) << "frame " << i;
        }
        // And a frame is what a render of it alone gives.
        Renderer renderer(scene, server->ops);
        ASSERT_TRUE(renderer.start());
        Image alone;
        renderer.renderFrame(5, 40, 30, alone);
        EXPECT_EQ(crew[5], alone.rgb);
    }
}

// A slave's first sample of a frame sees the master sample its process
// shaded last, so a scene with one is rendered by one process whatever the
// crew asked: its frames repeat exactly, as the serial ones do.
TEST(RenderWorker, ASceneWithASlaveRendersInOneProcess) {
    Result<ShaderServer> server = startShaderServer(TINTARO_MODULE_PATH);
    ASSERT_TRUE(server) << server.error().message;
    Result<Scene> scene = loadSceneFile(TINTARO_SOURCE_DIR "/examples/master_slave.json");
    ASSERT_TRUE(scene);
    ASSERT_TRUE(mayHaveSlaves(*scene));
    const auto serial = frames(server->ops, *scene, 0, 7, 1);
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(frames(server->ops, *scene, 0, 7, 6), serial) << "run " << run;
}

TEST(RenderWorker, AnInstanceRefusedIsToldAndNothingIsStored) {
    Result<ShaderServer> server = startShaderServer(TINTARO_MODULE_PATH);
    ASSERT_TRUE(server);
    Result<Scene> scene = demoScene();
    ASSERT_TRUE(scene);
    // A module that has no memory for an instance.
    ShaderOps refusing = server->ops;
    refusing.create = []() -> void * { return nullptr; };
    std::string failure;
    const auto pictures = frames(refusing, *scene, 0, 3, 3, &failure);
    EXPECT_FALSE(failure.empty());
    for (const auto &picture : pictures)
        EXPECT_TRUE(picture.empty());
}

} // namespace
} // namespace tintaro::host::studio
