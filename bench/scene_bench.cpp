// The scene reader on scenes of 100, 1,000 and 10,000 surfaces (the most a
// scene may have) with long names, each named by an object: the cost grows
// linearly (BigO about N). Names checked for duplicates and looked up by
// scanning took about 1.8 times as long per surface at 10,000.
#include <benchmark/benchmark.h>

#include <string>

#include "host/scene/scene_parse.h"

namespace {

// count surfaces whose names share a long prefix (the slowest to tell
// apart), each named by one object.
std::string grownScene(int count) {
    const std::string prefix(400, 's');
    std::string surfaces, objects;
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        surfaces += (i == 0 ? "" : ",") + std::string("{\"name\": \"") + name + "\"}";
        objects += (i == 0 ? "" : ",") + std::string("{\"type\": \"sphere\", \"surface\": \"") +
                   name + "\"}";
    }
    return "{\"surfaces\": [" + surfaces + "], \"objects\": [" + objects + "]}";
}

void parseSurfaces(benchmark::State &state) {
    const std::string text = grownScene(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tintaro::host::parseSceneText(text, "bench.json", "."));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(parseSurfaces)
    ->RangeMultiplier(10)
    ->Range(100, 10000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
