// The live preview's latency on the demo scene at 320x240: from an input
// event sent to the preview worker to its whole picture of the new state
// (and on examples/composite_modes.json's Normal surface, whose picture is
// split across processes where the demo's, with a slave, is not),
// at the start of a session and after 1,000 events, and an undo after
// 1,000 events (the worker gives its panel the session again, then draws;
// and the window's own panel given the session again).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/loader/shader_server.h"
#include "host/preview/panel_session.h"
#include "host/preview/worker.h"
#include "host/scene/demo_scene.h"
#include "host/scene/scene_parse.h"
#include "host/toolkit/toolkit.h"

namespace {

using namespace tintaro::host;
using preview::InputEvent;
using Clock = std::chrono::steady_clock;

struct Demo {
    ShaderServer server;
    preview::PreviewSetup setup;
};

std::unique_ptr<Demo> staged(Result<Scene> scene, const char *surfaceName) {
    Result<ShaderServer> started = startShaderServer(TINTARO_MODULE_PATH);
    if (!started || !scene) {
        std::fprintf(stderr, "cannot start the module or read the scene\n");
        std::exit(1);
    }
    auto d = std::make_unique<Demo>(Demo{std::move(*started), {}});
    int surface = 0;
    for (std::size_t i = 0; i < scene->surfaces.size(); ++i)
        if (scene->surfaces[i].name == surfaceName) surface = static_cast<int>(i);
    d->setup.server = &d->server;
    d->setup.block = scene->surfaces[static_cast<std::size_t>(surface)].shaderBlocks[0];
    d->setup.stage = {std::move(*scene), surface, 0};
    return d;
}

Demo &composite() {
    static std::unique_ptr<Demo> made =
        staged(loadSceneFile(TINTARO_SOURCE_DIR "/examples/composite_modes.json"), "Normal");
    return *made;
}

Demo &demo() {
    static std::unique_ptr<Demo> made = staged(demoScene(), "gradient");
    return *made;
}

// A click on one of the panel's channel tabs (a view the module is told of):
// an event with work in the panel, whatever the session before it.
void click(preview::PreviewWorker &worker, int n) {
    const int x = n % 2 == 0 ? 95 : 30;
    (void)worker.send(InputEvent::mouse(InputEvent::Kind::mouseDown, x, 16, 1));
    (void)worker.send(InputEvent::mouse(InputEvent::Kind::mouseUp, x, 16));
}

// Waits for the whole picture of the state after the events sent; quarter
// gets when its quarter-size picture came, if it did.
bool caughtUp(preview::PreviewWorker &worker, Clock::time_point *quarter = nullptr) {
    for (;;) {
        Result<std::optional<preview::PreviewPicture>> got = worker.take(30000);
        if (!got || !*got) return false;
        if ((*got)->events != worker.events()) continue;
        if (!(*got)->whole && quarter != nullptr) *quarter = Clock::now();
        if ((*got)->whole) return true;
    }
}

void report(benchmark::State &state, std::vector<double> &ms, const char *median = "median_ms",
            const char *p95 = "p95_ms") {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters[median] = ms[ms.size() / 2];
    state.counters[p95] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}

double since(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

std::unique_ptr<preview::PreviewWorker> started(benchmark::State &state, int events,
                                                const Demo &scene = demo()) {
    Result<std::unique_ptr<preview::PreviewWorker>> worker =
        preview::PreviewWorker::start(scene.setup);
    if (!worker) {
        state.SkipWithError("cannot start the preview worker");
        return nullptr;
    }
    for (int i = 0; i < events / 2; ++i)
        click(**worker, i);
    if (!caughtUp(**worker)) state.SkipWithError("the worker did not catch up");
    return std::move(*worker);
}

void measureClicks(benchmark::State &state, int before, const Demo &scene = demo()) {
    std::unique_ptr<preview::PreviewWorker> worker = started(state, before, scene);
    if (worker == nullptr) return;
    std::vector<double> ms, quarterMs;
    int n = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        Clock::time_point quarter{};
        click(*worker, n++);
        if (!caughtUp(*worker, &quarter)) return state.SkipWithError("no picture came");
        const double took = since(start, Clock::now());
        ms.push_back(took);
        if (quarter != Clock::time_point{}) quarterMs.push_back(since(start, quarter));
        state.SetIterationTime(took / 1000);
    }
    report(state, ms);
    report(state, quarterMs, "quarter_median_ms", "quarter_p95_ms");
}

void EventToPixels(benchmark::State &state) { measureClicks(state, 0); }
void EventToPixelsAfter1000Events(benchmark::State &state) { measureClicks(state, 1000); }
// Argument: the processes that draw a whole picture (0: the worker's choice).
void EventToPixelsCompositeModes(benchmark::State &state) {
    composite().setup.processes = static_cast<int>(state.range(0));
    measureClicks(state, 0, composite());
}

void UndoAfter1000Events(benchmark::State &state) {
    std::unique_ptr<preview::PreviewWorker> worker = started(state, 1000);
    if (worker == nullptr) return;
    std::vector<double> ms;
    int n = 0;
    for (auto _ : state) {
        click(*worker, n++); // the edit undone, and the session back at 1,000 events
        if (!caughtUp(*worker)) return state.SkipWithError("no picture came");
        const auto start = Clock::now();
        (void)worker->truncate(worker->events() - 2);
        if (!caughtUp(*worker)) return state.SkipWithError("no picture came");
        const double took = since(start, Clock::now());
        ms.push_back(took);
        state.SetIterationTime(took / 1000);
    }
    report(state, ms);
}

// The window's side of an undo after 1,000 events: its panel opened again on
// a fresh instance and given the 999 events left, headless (no drawing).
void WindowSideUndoAfter1000Events(benchmark::State &state) {
    struct Replaying final : toolkit::Client {
        preview::Replay replay;
        void ready(toolkit::Panel &panel, toolkit::Modal &modal) override {
            replay.into(panel, modal);
        }
    } client;
    toolkit::Session session({}, &client);
    const toolkit::Served served(*demo().server.host, session);
    std::vector<InputEvent> events;
    for (int i = 0; i < 500; ++i) {
        const int x = i % 2 == 0 ? 95 : 30;
        events.push_back(InputEvent::mouse(InputEvent::Kind::mouseDown, x, 16, 1));
        events.push_back(InputEvent::mouse(InputEvent::Kind::mouseUp, x, 16));
    }
    events.pop_back();
    const Demo &d = demo();
    for (auto _ : state) {
        client.replay.pending = events;
        const Result<preview::OpenedPanel> opened = preview::openPanelOnce(d.server, d.setup.block);
        if (!opened) return state.SkipWithError("the panel did not open");
        d.server.ops.destroy(opened->instance);
    }
}

BENCHMARK(EventToPixels)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(EventToPixelsCompositeModes)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);
BENCHMARK(EventToPixelsAfter1000Events)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK(WindowSideUndoAfter1000Events)->Unit(benchmark::kMillisecond);
BENCHMARK(UndoAfter1000Events)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
