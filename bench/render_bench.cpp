// The per-frame and per-sample costs of rendering, beside a baseline that
// only reads and writes the shading record.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

#include "core/operations.h"
#include "core/services.h"
#include "core/instance.h"
#include "core/operations.h"
#include "core/operations.h"
#include "render/spectrum_table.h"

namespace {

using namespace tintaro;

// A ring of samples with varied surface values.
constexpr int ringSize = 256;
using Ring = std::array<ShadingRecord, ringSize>;

Ring makeRing() {
    Ring ring{};
    for (int k = 0; k < ringSize; ++k) {
        const double v = (k * 37 % ringSize) / double(ringSize);
        ring[k] = {{v, 1 - v, 0.5 * v}, v, 1 - v, 0.25 + 0.5 * v, 0.5, 0.75 * v, 0.2 + 0.8 * v};
    }
    return ring;
}

// An envelope service whose every envelope is one constant.
int32_t constantEvaluate(void *envelope, double, double *value) {
    *value = *static_cast<const double *>(envelope);
    return 0;
}
const EnvelopeService constantEnvelopes = [] {
    EnvelopeService service{};
    service.evaluate = constantEvaluate;
    return service;
}();
double morphValue = 0.5;

// Six active points with varied positions and colours in every spectrum.
void fillKey(MorphKey &key, int seed) {
    static const uint8_t positions[pointCount] = {100, 83, 61, 40, 17, 0};
    for (int s = 0; s < spectrumCount; ++s)
        for (int j = 0; j < pointCount; ++j) {
            key.positions[s][j] = uint8_t(positions[j] - (j > 0 && j < 5 ? seed : 0));
            for (int c = 0; c < 3; ++c)
                key.colors[s][j][c] = uint8_t(41 * j + 17 * s + 7 * c + seed);
            key.active[s][j] = 1;
        }
}

// An instance with two keys of six active points per spectrum, all channels in use.
struct BenchInstance {
    ShaderInstance *self = static_cast<ShaderInstance *>(create());
    SharedSourceBlock block{};

    BenchInstance() {
        fillKey(*self->morphKeys[0], 0);
        self->morphKeys[1] = new MorphKey;
        self->morphKeyCount = 2;
        fillKey(*self->morphKeys[1], 5);
        self->sharedBlock = &block;
        flags(self);
        frameUpdate(self, 0, 0.0);
    }
    ~BenchInstance() { destroy(self); }
};

// Each sample starts from its own values, as a host's fresh record would,
// and then goes through shade.
template <typename Shade> void runSamples(benchmark::State &state, Shade shade) {
    const Ring ring = makeRing();
    ShadingRecord record;
    int k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&ring[k]);
        record = ring[k];
        shade(record);
        benchmark::DoNotOptimize(&record);
        benchmark::ClobberMemory();
        k = (k + 1) % ringSize;
    }
}

// The baseline only reads and writes the record's nine doubles.
void BM_RecordBaseline(benchmark::State &state) {
    runSamples(state, [](ShadingRecord &) {});
}
BENCHMARK(BM_RecordBaseline);

// range(0): channels in use (0, 1 or 6; 0 measures the source values alone);
// range(1): composite mode of every channel;
// range(2): 1 for edge falloff and opacities below 100 percent.
void BM_Evaluate(benchmark::State &state) {
    BenchInstance instance;
    ShaderInstance &self = *instance.self;
    for (int i = 0; i < channelCount; ++i) {
        self.channelInUse[i] = i < state.range(0) ? 1 : 0;
        self.compositeMode[i] = uint8_t(state.range(1));
        if (state.range(2) != 0) {
            self.curEdgeThreshold[i] = 0.6;
            self.curEdgeOpacity[i] = 30;
            self.curTextureOpacity[i] = 80;
        }
    }
    runSamples(state, [&self](ShadingRecord &record) { evaluate(&self, &record); });
}
BENCHMARK(BM_Evaluate)
    ->ArgNames({"channels", "mode", "edge"})
    ->Args({0, modeNormal, 0})
    ->Args({1, modeNormal, 0})
    ->Args({6, modeNormal, 0})
    ->Args({6, modeNormal, 1})
    ->Args({6, modeMultiply, 1})
    ->Args({6, modeHue, 0})
    ->Args({6, modeSaturation, 0})
    ->Args({6, modeColor, 0})
    ->Args({6, modeLuminosity, 0});

// range(0): dynamic morph (1) or static (0); the morph envelope sits half way.
void BM_FrameUpdate(benchmark::State &state) {
    const EnvelopeService *saved = services.envelopes;
    services.envelopes = &constantEnvelopes;
    BenchInstance instance;
    ShaderInstance &self = *instance.self;
    self.dynamicMorph = int32_t(state.range(0));
    self.morphEnv.envelope = &morphValue;
    double time = 0;
    for (auto _ : state) {
        frameUpdate(&self, 0, time);
        benchmark::ClobberMemory();
        time += 1.0 / 30;
    }
    self.morphEnv.envelope = nullptr;
    services.envelopes = saved;
}
BENCHMARK(BM_FrameUpdate)->ArgName("dynamic")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_BuildSpectrumTable(benchmark::State &state) {
    MorphKey key;
    fillKey(key, 3);
    SpectrumPoint points[pointCount];
    gatherPoints(key, 0, points);
    SpectrumTable table;
    for (auto _ : state) {
        buildSpectrumTable(0, points, table);
        benchmark::DoNotOptimize(table);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildSpectrumTable);

} // namespace

BENCHMARK_MAIN();
