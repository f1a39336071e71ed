// The studio's background render: from the render worker's start on
// examples/morph.json (frames 0-48 at 480x360, the studio's defaults) to
// every frame in its cache, with one process and with one per core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "host/loader/shader_server.h"
#include "host/scene/scene_parse.h"
#include "host/studio/frame_cache.h"
#include "host/studio/render_worker.h"

namespace {

using namespace tintaro::host;

// The module's server and the parsed scene, made once by morph() and reused by each run, so
// neither starting the module nor reading the scene counts towards the measured time.
struct Morph {
    ShaderServer server;
    Scene scene;
};

Morph &morph() {
    // Runs on the first call only. Either failure ends the process with status 1, so the moves
    // below always have a value to take from.
    static Morph made = [] {
        Result<ShaderServer> started = startShaderServer(TINTARO_MODULE_PATH);
        Result<Scene> scene = loadSceneFile(TINTARO_SOURCE_DIR "/examples/morph.json");
        if (!started || !scene) {
            std::fprintf(stderr, "cannot start the module or read examples/morph.json\n");
            std::exit(1);
        }
        return Morph{std::move(*started), std::move(*scene)};
    }();
    return made;
}

void AllFramesCached(benchmark::State &state) {
    Morph &m = morph();
    for (auto _ : state) {
        studio::FrameCache cache(0, 48);
        std::mutex mutex;
        std::condition_variable woken;
        // The clock stops after the inner block closes, so the result also holds the worker's
        // destruction.
        const auto start = std::chrono::steady_clock::now();
        {
            studio::RenderWorker worker(
                m.server.ops, cache, 480, 360,
                [&] {
                    // Taking the mutex keeps a notification from slipping in between the waiter's
                    // test of the count and its going to sleep, which would lose the wake-up.
                    const std::lock_guard lock(mutex);
                    woken.notify_all();
                },
                static_cast<int>(state.range(0)));
            worker.want(0);
            worker.setScene(m.scene);
            // Declared after the worker, so it is released before the worker is destroyed and a
            // late callback can still take the mutex.
            std::unique_lock lock(mutex);
            woken.wait(lock, [&] { return cache.count() == cache.size(); });
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// Argument: processes (0: one per core).
BENCHMARK(AllFramesCached)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

BENCHMARK_MAIN();
