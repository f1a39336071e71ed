// The fit of an import (host/gradient): viridis's published table fitted
// to 2..6 points, the cost a user waits for per `gradient import`; and the
// reading of a .ggr and a CSS gradient, which should be small beside it; and
// SVG files of many gradients linking into one chain, whose reading must grow
// in proportion to the file (its complexity is reported as O(N)).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "host/gradient/gradient_import.h"
#include "host/gradient/source.h"

namespace {

using namespace tintaro::host::gradient;

// A smooth, curved source like a perceptual map (no fixture file needed).
Samples curvedSource() {
    Samples s{};
    for (int e = 0; e < 256; ++e) {
        const double t = e / 255.0;
        s[e] = {0.27 + 0.7 * t * t, 0.005 + 0.9 * std::sin(t * 1.5),
                0.33 + 0.3 * std::sin(t * 5) * (1 - t), 1};
    }
    return s;
}

void fitPoints(benchmark::State &state) {
    const Samples source = curvedSource();
    const int points = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(fitSamples(source, Scale::oklab, points));
}
BENCHMARK(fitPoints)->DenseRange(2, 6)->Unit(benchmark::kMillisecond);

void importTable(benchmark::State &state) {
    std::string rows;
    const Samples source = curvedSource();
    for (const Rgba &c : source)
        rows += std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "\n";
    for (auto _ : state) {
        tintaro::host::Result<Source> source = readTable(rows, "bench.csv");
        benchmark::DoNotOptimize(fitSource(*source, 6));
    }
}
BENCHMARK(importTable)->Unit(benchmark::kMillisecond);

void readGimpGradient(benchmark::State &state) {
    std::string text = "GIMP Gradient\nName: bench\n64\n";
    for (int i = 0; i < 64; ++i) {
        const double l = i / 64.0, r = (i + 1) / 64.0;
        text += std::to_string(l) + " " + std::to_string((l + r) / 2) + " " + std::to_string(r) +
                " 0 0 0 1 1 1 1 1 " + std::to_string(i % 6) + " " + std::to_string(i % 3) +
                " 0 0\n";
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(readGgr(text, "bench.ggr", {}));
}
BENCHMARK(readGimpGradient)->Unit(benchmark::kMicrosecond);

// n gradients each linking into the top of a chain of 16 (the limit), the stops at
// its bottom: every gradient's chain is followed when no --id is given.
std::string svgChains(int n) {
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\"><linearGradient id=\"c0\">"
                       "<stop offset=\"0\" stop-color=\"red\"/><stop offset=\"1\" "
                       "stop-color=\"blue\"/></linearGradient>";
    for (int i = 1; i < maxHrefChain; ++i)
        text += "<linearGradient id=\"c" + std::to_string(i) + "\" href=\"#c" +
                std::to_string(i - 1) + "\"/>";
    for (int i = 0; i < n; ++i)
        text += "<linearGradient id=\"g" + std::to_string(i) + "\" href=\"#c" +
                std::to_string(maxHrefChain - 1) + "\" x1=\"0.25\" x2=\"0.75\"/>";
    return text + "</svg>";
}

void readSvgChains(benchmark::State &state) {
    const std::string text = svgChains(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readSvg(text, "bench.svg", {}));
    state.SetComplexityN(state.range(0));
    state.counters["bytes"] = static_cast<double>(text.size());
}
// 1x, 10x, 100x: 40, 400 and 4,000 gradients (the last about 240 KB).
BENCHMARK(readSvgChains)
    ->Arg(40)
    ->Arg(400)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
