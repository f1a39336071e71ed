// The per-sample and per-frame costs of rendering, side by side with what
// they are measured against:
//   - Baseline: the harness alone (a fresh record per sample, read and written);
//   - Floor: a loop specialised for one fixed set of settings, every
//     per-frame decision taken before the loop, the same results bit for bit
//     (checked before it is timed); FloorPairs: the same, fading two values
//     at a time as evaluate does; both with each channel on its own source
//     (six) and with channel i reading source i + 1 (rotated); and one per
//     surface of examples/composite_modes.json (Floor/composite/MODE);
//   - RampPeer: the colour-ramp design of node-based renderers: sorted stops
//     scanned per sample, float interpolation, no lookup table;
//   - Tintaro: evaluate through the module, by mode name, and frameUpdate for
//     unchanged and animated frames;
//   - Paired: each mode against Normal, and evaluate against each floor, in
//     alternating batches, for the median ratio of the pairs.
// The machine is shared: by default every benchmark runs 7 short repetitions,
// interleaved at random with every other's, so that a slow moment falls on
// all of them alike; the run ends with one table of the medians and their
// ratios to Normal and to the floors. --pin_cpu=N runs it on CPU N alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#include <unistd.h>
#endif

#include "core/services.h"
#include "module/instance.h"
#include "module/slots.h"
#include "render/composite.h"
#include "render/sample_math.h"
#include "rules/spectrum_table.h"

namespace {

using namespace tintaro;

#if defined(__OPTIMIZE__)
constexpr bool optimised = true;
#else
constexpr bool optimised = false;
#endif

// A ring of samples with varied surface values and facing cosines.
constexpr int ringSize = 256;
using Ring = std::array<ShadingRecord, ringSize>;

Ring makeRing() {
    Ring ring{};
    for (int k = 0; k < ringSize; ++k) {
        const double v = (k * 37 % ringSize) / double(ringSize);
        const double cosine = (k * 91 % ringSize) / double(ringSize - 1);
        ring[k] = {{v, 1 - v, 0.5 * v}, v, 1 - v, 0.25 + 0.5 * v, 0.5, 0.75 * v, cosine};
    }
    return ring;
}

// An envelope service whose every envelope is a double it points at.
int32_t pointedEvaluate(void *envelope, double, double *value) {
    *value = *static_cast<const double *>(envelope);
    return 0;
}
const EnvelopeService pointedEnvelopes = [] {
    EnvelopeService service{};
    service.evaluate = pointedEvaluate;
    return service;
}();

// Six active points with varied positions and colours in every spectrum.
void fillKey(MorphKey &key, int seed) {
    static const uint8_t positions[pointCount] = {100, 83, 61, 40, 17, 0};
    for (int s = 0; s < spectrumCount; ++s)
        for (int j = 0; j < pointCount; ++j) {
            key.positions[s][j] = uint8_t(positions[j] - (j > 0 && j < 5 ? seed % 9 : 0));
            for (int c = 0; c < 3; ++c)
                key.colors[s][j][c] = uint8_t(41 * j + 17 * s + 7 * c + 13 * seed);
            key.active[s][j] = 1;
        }
}

// The two settings the targets name: the defaults, and edge falloff 50 %
// with threshold 0.8 on every channel.
enum Settings { defaults, edgeFalloff };

// Channel i reads source (i + rotation) mod 6: 0 is every channel's own.
constexpr int rotatedSources = 1;

// An instance with keyCount keys of six active points per spectrum, every
// channel in use, prepared by flags and frameUpdate.
struct BenchInstance {
    ShaderInstance *self = static_cast<ShaderInstance *>(create());
    SharedSourceBlock block{};
    double morph = 0;

    explicit BenchInstance(int keyCount = 2, Settings settings = defaults, int mode = modeNormal,
                           int rotation = 0) {
        fillKey(*self->settings.morphKeys[0], 0);
        for (int k = 1; k < keyCount; ++k) {
            self->settings.morphKeys[k] = new MorphKey;
            fillKey(*self->settings.morphKeys[k], k);
        }
        self->settings.morphKeyCount = keyCount;
        self->render.sharedBlock = &block;
        for (int i = 0; i < channelCount; ++i) {
            self->settings.compositeMode[i] = uint8_t(mode);
            self->settings.sourceChannel[i] = uint8_t((i + rotation) % channelCount);
            if (settings == edgeFalloff) {
                self->settings.edgeOpacity[i] = 50;
                self->settings.edgeThreshold[i] = 0.8;
            }
        }
        flags(self);
        frameUpdate(self, 0, 0.0);
    }
    ~BenchInstance() {
        self->settings.envelopes[morphSlot].envelope = nullptr;
        destroy(self);
    }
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

// What the host calls once per sample: evaluate's signature, reached through
// a pointer the compiler cannot see through, so that every design pays the
// same call.
using SampleFunction = void (*)(void *, ShadingRecord *);

void runThroughCall(benchmark::State &state, SampleFunction function, void *context) {
    benchmark::DoNotOptimize(function);
    runSamples(state, [&](ShadingRecord &record) { function(context, &record); });
}

// A shading callable behind the evaluate signature.
template <class Shade> void callShade(void *shade, ShadingRecord *record) {
    (*static_cast<const Shade *>(shade))(*record);
}

// The same results bit for bit, records and shared block, over the ring.
template <typename Shade>
void requireSameAsEvaluate(const char *name, BenchInstance &instance, Shade shade) {
    for (const ShadingRecord &sample : makeRing()) {
        ShadingRecord expected = sample, actual = sample;
        evaluate(instance.self, &expected);
        const SharedSourceBlock published = instance.block;
        instance.block = {};
        shade(actual);
        if (std::memcmp(&expected, &actual, sizeof expected) != 0 ||
            std::memcmp(&published, &instance.block, sizeof published) != 0) {
            std::fprintf(stderr, "%s differs from evaluate\n", name);
            std::abort();
        }
    }
}

void BM_Baseline(benchmark::State &state) {
    runSamples(state, [](ShadingRecord &) {});
}
BENCHMARK(BM_Baseline)->Name("Baseline/record");

// ---- The floor kernel -------------------------------------------------------

// A master's six source values, each published from its register.
[[gnu::always_inline]] inline void publishedSources(const ShadingRecord &record,
                                                    SharedSourceBlock *block,
                                                    int32_t (&own)[channelCount]) {
    own[0] = sourceValue((record.color[0] + record.color[1] + record.color[2]) / 3);
    own[1] = sourceValue(record.luminosity);
    own[2] = sourceValue(record.diffuse);
    own[3] = sourceValue(record.specular);
    own[4] = sourceValue(record.reflectivity);
    own[5] = sourceValue(record.transparency);
    block->values[0] = own[0], block->values[1] = own[1], block->values[2] = own[2];
    block->values[3] = own[3], block->values[4] = own[4], block->values[5] = own[5];
}

// Six channels, Normal, channel i on source (i + Rotation) mod 6, texture
// opacity 100 on every channel, a master with a shared block; Edge adds one
// threshold and one edge opacity for all six. All that is decided here,
// before the loop. Pairs fades the record's eight values with evaluate's own
// fadeRecord (two at a time in SSE2), as evaluate does with all six channels
// in use: the floor of that arithmetic.
template <bool Edge, bool Pairs = false, int Rotation = 0> struct FloorKernel {
    const SpectrumTable *tables;
    SharedSourceBlock *block;
    double threshold, keep;

    explicit FloorKernel(const ShaderInstance &self)
        : tables(self.render.spectrumTables), block(self.render.sharedBlock),
          threshold(self.render.curEdgeThreshold[0]),
          keep(1 - self.render.curEdgeOpacity[0] / 100) {}

    void operator()(ShadingRecord &record) const {
        int32_t own[channelCount];
        publishedSources(record, block, own);
        constexpr auto from = [](int i) { return (i + Rotation) % channelCount; };
        const int32_t x[channelCount] = {own[from(0)], own[from(1)], own[from(2)],
                                         own[from(3)], own[from(4)], own[from(5)]};
        const int32_t x0 = x[0];
        double term = 1;
        if constexpr (Edge) term = (plainEdgeFactor(record.facingCosine, threshold) - 1) * keep + 1;
        const auto fade = fadeIn;
        const auto opacity = [&](int i) {
            const double alpha = alphaAtFullOpacity[tables[i + channelCount][x[i]][0]];
            return Edge ? alpha * term : alpha;
        };
        const double o0 = opacity(0);
        if constexpr (Pairs) {
            const double top[fadedValues] = {
                byteUnit[tables[0][x0][0]],   byteUnit[tables[0][x0][1]],
                byteUnit[tables[0][x0][2]],   byteUnit[tables[1][x[1]][0]],
                byteUnit[tables[2][x[2]][0]], byteUnit[tables[3][x[3]][0]],
                byteUnit[tables[4][x[4]][0]], byteUnit[tables[5][x[5]][0]]};
            const double o[fadedValues] = {o0,         o0,         o0,         opacity(1),
                                           opacity(2), opacity(3), opacity(4), opacity(5)};
            fadeRecord(record, top, o); // evaluate's own fade of all six
            return;
        }
        for (int k = 0; k < 3; ++k)
            record.color[k] = fade(record.color[k], byteUnit[tables[0][x0][k]], o0);
        double *scalar[channelCount] = {
            nullptr,          &record.luminosity,   &record.diffuse,
            &record.specular, &record.reflectivity, &record.transparency};
        for (int i = 1; i < channelCount; ++i)
            *scalar[i] = fade(*scalar[i], byteUnit[tables[i][x[i]][0]], opacity(i));
    }
};

template <bool Edge, bool Pairs = false, int Rotation = 0> void BM_Floor(benchmark::State &state) {
    using Kernel = FloorKernel<Edge, Pairs, Rotation>;
    BenchInstance instance(2, Edge ? edgeFalloff : defaults, modeNormal, Rotation);
    const Kernel floor(*instance.self);
    requireSameAsEvaluate("the floor kernel", instance, floor);
    runThroughCall(state, callShade<Kernel>, const_cast<Kernel *>(&floor));
}
BENCHMARK(BM_Floor<false>)->Name("Floor/six/Normal/default");
BENCHMARK(BM_Floor<true>)->Name("Floor/six/Normal/edge");
BENCHMARK(BM_Floor<false, true>)->Name("FloorPairs/six/Normal/default");
BENCHMARK(BM_Floor<true, true>)->Name("FloorPairs/six/Normal/edge");
BENCHMARK(BM_Floor<false, false, rotatedSources>)->Name("Floor/rotated/Normal/default");
BENCHMARK(BM_Floor<true, false, rotatedSources>)->Name("Floor/rotated/Normal/edge");
BENCHMARK(BM_Floor<false, true, rotatedSources>)->Name("FloorPairs/rotated/Normal/default");
BENCHMARK(BM_Floor<true, true, rotatedSources>)->Name("FloorPairs/rotated/Normal/edge");

// ---- The ramp peer ----------------------------------------------------------

// One ramp: its active stops sorted by position, positions and colours as floats.
struct Ramp {
    int count = 0;
    float position[pointCount];
    float color[pointCount][3];

    void at(float t, float (&out)[3]) const {
        if (count == 0) {
            out[0] = out[1] = out[2] = 0;
            return;
        }
        int k = 0;
        while (k < count && position[k] < t)
            ++k;
        if (k == 0 || k == count) {
            const int end = k == 0 ? 0 : count - 1;
            std::copy_n(color[end], 3, out);
            return;
        }
        const float span = position[k] - position[k - 1];
        const float w = span > 0 ? (t - position[k - 1]) / span : 0;
        for (int c = 0; c < 3; ++c)
            out[c] = color[k - 1][c] + (color[k][c] - color[k - 1][c]) * w;
    }
};

struct RampPeer {
    Ramp ramps[spectrumCount];
    float opacity[channelCount], threshold[channelCount], keep[channelCount];
    bool edge;

    RampPeer(const MorphKey &key, const ShaderInstance &self, bool withEdge) : edge(withEdge) {
        for (int s = 0; s < spectrumCount; ++s) {
            Ramp &ramp = ramps[s];
            int order[pointCount];
            for (int j = 0; j < pointCount; ++j)
                order[j] = j;
            std::sort(order, order + pointCount,
                      [&](int a, int b) { return key.positions[s][a] < key.positions[s][b]; });
            for (int j : order) {
                if (key.active[s][j] != 1) continue;
                ramp.position[ramp.count] = key.positions[s][j] / 100.0f;
                for (int c = 0; c < 3; ++c)
                    ramp.color[ramp.count][c] = key.colors[s][j][c] / 255.0f;
                ++ramp.count;
            }
        }
        for (int i = 0; i < channelCount; ++i) {
            opacity[i] = float(self.render.curTextureOpacity[i] / 100);
            threshold[i] = float(self.render.curEdgeThreshold[i]);
            keep[i] = float(1 - self.render.curEdgeOpacity[i] / 100);
        }
    }

    void operator()(ShadingRecord &record) const {
        const float t[channelCount] = {
            std::clamp(float((record.color[0] + record.color[1] + record.color[2]) / 3), 0.f, 1.f),
            std::clamp(float(record.luminosity), 0.f, 1.f),
            std::clamp(float(record.diffuse), 0.f, 1.f),
            std::clamp(float(record.specular), 0.f, 1.f),
            std::clamp(float(record.reflectivity), 0.f, 1.f),
            std::clamp(float(record.transparency), 0.f, 1.f),
        };
        double *value[channelCount] = {record.color,         &record.luminosity,
                                       &record.diffuse,      &record.specular,
                                       &record.reflectivity, &record.transparency};
        const float cosine = float(record.facingCosine);
        for (int i = 0; i < channelCount; ++i) {
            float top[3], alpha[3];
            ramps[i].at(t[i], top);
            ramps[i + channelCount].at(t[i], alpha);
            float o = alpha[0] * opacity[i];
            if (edge) o *= (std::min(cosine / threshold[i], 1.f) - 1) * keep[i] + 1;
            for (int c = 0; c < (i == 0 ? 3 : 1); ++c)
                value[i][c] += (top[c] - float(value[i][c])) * o;
        }
    }
};

void rampPeer(benchmark::State &state, bool edge) {
    BenchInstance instance(2, edge ? edgeFalloff : defaults);
    const RampPeer peer(*instance.self->settings.morphKeys[0], *instance.self, edge);
    runThroughCall(state, callShade<RampPeer>, const_cast<RampPeer *>(&peer));
}
BENCHMARK_CAPTURE(rampPeer, default, false)->Name("RampPeer/six/Normal/default");
BENCHMARK_CAPTURE(rampPeer, edge, true)->Name("RampPeer/six/Normal/edge");

// ---- Tintaro: evaluate ------------------------------------------------------

const char *const modeNames[compositeModeCount] = {
    "Normal", "Multiply", "Screen", "Overlay",    "Difference", "Addition",   "Subtract",
    "Darken", "Lighten",  "Hue",    "Saturation", "Color",      "Luminosity",
};

// Every channel in mode, the first channels of them in use.
void evaluateBench(benchmark::State &state, int mode, Settings settings, int channels,
                   int rotation) {
    BenchInstance instance(2, settings, mode, rotation);
    ShaderInstance &self = *instance.self;
    for (int i = 0; i < channelCount; ++i)
        self.render.channelInUse[i] = i < channels ? 1 : 0;
    frameUpdate(&self, 0, 0.0);
    runThroughCall(state, evaluate, &self);
}

// ---- Pairs ------------------------------------------------------------------

// Two shadings in alternating batches of a ring each, each batch timed by the
// clock: a slow moment of a shared machine falls on both halves of a pair,
// and the median of the pairs' ratios is the counter "ratio" (the second's
// time over the first's). The time reported is the second's, per batch of
// ringSize samples.
struct Shading {
    SampleFunction function;
    void *context;
};

// Kept out of interprocedural cloning: built by GCC 12, a clone of it made
// for the constant second shading called through a null function pointer.
[[gnu::noipa]] void pairedBench(benchmark::State &state, Shading first, Shading second) {
    const Ring ring = makeRing();
    benchmark::DoNotOptimize(first.function);
    benchmark::DoNotOptimize(second.function);
    const auto batch = [&ring](Shading shading) {
        const auto start = std::chrono::steady_clock::now();
        for (const ShadingRecord &sample : ring) {
            ShadingRecord record = sample;
            shading.function(shading.context, &record);
            benchmark::DoNotOptimize(&record);
            benchmark::ClobberMemory();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> ratios;
    for (auto _ : state) {
        const double a = batch(first), b = batch(second);
        state.SetIterationTime(b);
        ratios.push_back(b / a);
    }
    state.SetItemsProcessed(state.iterations() * ringSize);
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}

// Every channel in mode, the first channels of them in use, against Normal.
void pairedModeBench(benchmark::State &state, int mode, Settings settings, int channels) {
    BenchInstance normal(2, settings, modeNormal), other(2, settings, mode);
    for (BenchInstance *instance : {&normal, &other}) {
        for (int i = 0; i < channelCount; ++i)
            instance->self->render.channelInUse[i] = i < channels ? 1 : 0;
        frameUpdate(instance->self, 0, 0.0);
    }
    pairedBench(state, {evaluate, normal.self}, {evaluate, other.self});
}

// Six channels in Normal against the floor kernel.
template <bool Edge, bool Pairs = false, int Rotation = 0>
void pairedFloorBench(benchmark::State &state) {
    using Kernel = FloorKernel<Edge, Pairs, Rotation>;
    BenchInstance instance(2, Edge ? edgeFalloff : defaults, modeNormal, Rotation);
    const Kernel floor(*instance.self);
    requireSameAsEvaluate("the floor kernel", instance, floor);
    pairedBench(state, {callShade<Kernel>, const_cast<Kernel *>(&floor)},
                {evaluate, instance.self});
}
BENCHMARK(pairedFloorBench<false>)->Name("Paired/six/Floor/default")->UseManualTime();
BENCHMARK(pairedFloorBench<true>)->Name("Paired/six/Floor/edge")->UseManualTime();
BENCHMARK(pairedFloorBench<false, true>)->Name("Paired/six/FloorPairs/default")->UseManualTime();
BENCHMARK(pairedFloorBench<true, true>)->Name("Paired/six/FloorPairs/edge")->UseManualTime();
BENCHMARK(pairedFloorBench<false, false, rotatedSources>)
    ->Name("Paired/rotated/Floor/default")
    ->UseManualTime();
BENCHMARK(pairedFloorBench<true, false, rotatedSources>)
    ->Name("Paired/rotated/Floor/edge")
    ->UseManualTime();
BENCHMARK(pairedFloorBench<false, true, rotatedSources>)
    ->Name("Paired/rotated/FloorPairs/default")
    ->UseManualTime();
BENCHMARK(pairedFloorBench<true, true, rotatedSources>)
    ->Name("Paired/rotated/FloorPairs/edge")
    ->UseManualTime();

// ---- The surfaces of examples/composite_modes.json -------------------------

// One surface of the example: the colour channel in mode with the
// luminosity channel's source value, and the luminosity channel in Normal
// on its own, both at the defaults otherwise; the example's colour spectrum,
// its one black luminosity point, the default key's other spectra.
void makeCompositeSurface(ShaderInstance &self, int mode) {
    MorphKey &key = *self.settings.morphKeys[0];
    key = defaultMorphKey();
    static const uint8_t colours[pointCount][3] = {{255, 40, 40}, {255, 220, 0}, {40, 220, 60},
                                                   {0, 200, 230}, {40, 60, 255}, {200, 0, 220}};
    for (int j = 0; j < pointCount; ++j) {
        key.positions[channelColor][j] = uint8_t(100 - 20 * j);
        std::copy_n(colours[j], 3, key.colors[channelColor][j]);
        key.active[channelColor][j] = 1;
        key.active[channelLuminosity][j] = 0;
    }
    key.positions[channelLuminosity][0] = 0;
    std::fill_n(key.colors[channelLuminosity][0], 3, uint8_t(0));
    key.active[channelLuminosity][0] = 1;
    for (int i = 0; i < channelCount; ++i) {
        self.settings.compositeMode[i] = modeNormal;
        self.settings.sourceChannel[i] = uint8_t(i);
    }
    self.settings.compositeMode[channelColor] = uint8_t(mode);
    self.settings.sourceChannel[channelColor] = channelLuminosity;
    flags(&self);
    frameUpdate(&self, 0, 0.0);
}

// The floor of one such surface, Mode fixed: the colour channel and the
// luminosity channel in use, each fading its own values, as evaluate does
// with fewer than six; a master with a shared block. The HSV modes keep the
// composites of byte colours as evaluate does (its cache's slot and key),
// and take the table colours' HSV from the frame's plan, made in advance.
template <int Mode> struct CompositeFloor {
    const SpectrumTable *tables;
    SharedSourceBlock *block;
    const FramePlan::TopHsv *topHsv;
    std::shared_ptr<HsvModeCache> cache; // copies share it, as calls on one instance do

    explicit CompositeFloor(const ShaderInstance &self)
        : tables(self.render.spectrumTables), block(self.render.sharedBlock),
          topHsv(self.render.plan.topHsv), cache(std::make_shared<HsvModeCache>()) {}

    void colourHsv(int32_t x, const double (&base)[3], double (&top)[3]) const {
        int32_t h = operandToInt(base[0]), s = operandToInt(base[1]), v = operandToInt(base[2]);
        const FramePlan::TopHsv &entry = topHsv[x];
        const uint8_t taken = Mode == modeHue          ? entry.hue
                              : Mode == modeSaturation ? entry.saturation
                                                       : entry.value;
        const bool bytes = static_cast<uint32_t>(h | s | v) <= 255;
        const uint32_t key = static_cast<uint32_t>(h) | static_cast<uint32_t>(s) << 8 |
                             static_cast<uint32_t>(v) << 16 | static_cast<uint32_t>(taken) << 24;
        HsvModeCache::Entry &slot = cache->entries[(key * 0x9E3779B1u) >> (32 - hsvCacheBits)];
        if (bytes && slot.filled && slot.key == key) {
            for (int k = 0; k < 3; ++k)
                top[k] = byteUnit[slot.rgb[k]];
            return;
        }
        operandToHsv(h, s, v);
        (Mode == modeHue ? h : Mode == modeSaturation ? s : v) = taken;
        operandFromHsv(h, s, v);
        top[0] = unitOfInt(h), top[1] = unitOfInt(s), top[2] = unitOfInt(v);
        if (!bytes) return;
        slot.key = key;
        slot.rgb[0] = uint8_t(h), slot.rgb[1] = uint8_t(s), slot.rgb[2] = uint8_t(v);
        slot.filled = 1;
    }

    void operator()(ShadingRecord &record) const {
        int32_t own[channelCount];
        publishedSources(record, block, own);
        const int32_t x = own[channelLuminosity];
        const double base[3] = {record.color[0], record.color[1], record.color[2]};
        double top[3] = {byteUnit[tables[0][x][0]], byteUnit[tables[0][x][1]],
                         byteUnit[tables[0][x][2]]};
        if constexpr (Mode >= modeMultiply && Mode <= modeLighten) {
            for (int k = 0; k < 3; ++k)
                top[k] = componentMode(Mode, base[k], top[k]);
        } else if constexpr (Mode == modeColor) {
            const int32_t v = largestOperand(base);
            const FramePlan::TopHsv &entry = topHsv[x];
            if (entry.grey) {
                top[0] = top[1] = top[2] = unitOfInt(v);
            } else {
                const float vf = floatUnitOf(v);
                for (int k = 0; k < 3; ++k)
                    top[k] = unitOfInt(static_cast<int32_t>(vf * entry.factor[k] * 255.0f));
            }
        } else if constexpr (Mode != modeNormal) {
            colourHsv(x, base, top);
        }
        const double o = alphaAtFullOpacity[tables[channelCount][x][0]];
        for (int k = 0; k < 3; ++k)
            record.color[k] = fadeIn(base[k], top[k], o);
        record.luminosity =
            fadeIn(record.luminosity, byteUnit[tables[channelLuminosity][x][0]],
                   alphaAtFullOpacity[tables[channelCount + channelLuminosity][x][0]]);
    }
};

template <int Mode> void compositeFloorBench(benchmark::State &state) {
    BenchInstance instance(1);
    makeCompositeSurface(*instance.self, Mode);
    const CompositeFloor<Mode> floor(*instance.self);
    requireSameAsEvaluate("the composite surface's floor", instance, floor);
    runThroughCall(state, callShade<CompositeFloor<Mode>>,
                   const_cast<CompositeFloor<Mode> *>(&floor));
}

void compositeSurfaceBench(benchmark::State &state, int mode) {
    BenchInstance instance(1);
    makeCompositeSurface(*instance.self, mode);
    runThroughCall(state, evaluate, instance.self);
}

template <std::size_t... mode> void registerCompositeSurfaces(std::index_sequence<mode...>) {
    (benchmark::RegisterBenchmark((std::string("Floor/composite/") + modeNames[mode]).c_str(),
                                  compositeFloorBench<int(mode)>),
     ...);
    for (int m = 0; m < compositeModeCount; ++m)
        benchmark::RegisterBenchmark((std::string("Tintaro/composite/") + modeNames[m]).c_str(),
                                     compositeSurfaceBench, m);
}
void registerCompositeSurfaces() {
    registerCompositeSurfaces(std::make_index_sequence<compositeModeCount>{});
}

void registerEvaluate() {
    // Six channels, and the colour channel alone (where the HSV modes convert).
    for (int channels : {6, 1})
        for (int settings : {defaults, edgeFalloff})
            for (int mode = 0; mode < compositeModeCount; ++mode) {
                const std::string name = std::string("Tintaro/") +
                                         (channels == 6 ? "six/" : "one/") + modeNames[mode] +
                                         (settings == defaults ? "/default" : "/edge");
                benchmark::RegisterBenchmark(name.c_str(), evaluateBench, mode, Settings(settings),
                                             channels, 0);
            }
    benchmark::RegisterBenchmark("Tintaro/none/Normal/default", evaluateBench, 0, defaults, 0, 0);
    for (int settings : {defaults, edgeFalloff})
        benchmark::RegisterBenchmark(
            settings == defaults ? "Tintaro/rotated/Normal/default" : "Tintaro/rotated/Normal/edge",
            evaluateBench, modeNormal, Settings(settings), channelCount, rotatedSources);
    registerCompositeSurfaces();
    for (int channels : {6, 1})
        for (int settings : {defaults, edgeFalloff})
            for (int mode = 1; mode < compositeModeCount; ++mode) {
                const std::string name = std::string("Paired/") +
                                         (channels == 6 ? "six/" : "one/") + modeNames[mode] +
                                         (settings == defaults ? "/default" : "/edge");
                benchmark::RegisterBenchmark(name.c_str(), pairedModeBench, mode,
                                             Settings(settings), channels)
                    ->UseManualTime();
            }
}

// The Windows test host's workload (tintaro-windows-host --time), for the
// same figure from the Linux module: channel i in mode (9 + 5 i) mod 13 with
// source channel (i + 9) mod 6, texture opacity 55 + 7 i, edge opacity
// 30 + 11 i, threshold 0.35 + 0.1 i, every other one inverted, three keys;
// without its envelopes, which change the tables but not the path; its
// samples.
void BM_WindowsHostWorkload(benchmark::State &state) {
    BenchInstance instance(3);
    ShaderInstance &self = *instance.self;
    for (int i = 0; i < channelCount; ++i) {
        self.settings.sourceChannel[i] = uint8_t((i + 9) % channelCount);
        self.settings.compositeMode[i] = uint8_t((9 + 5 * i) % compositeModeCount);
        self.settings.textureOpacity[i] = 55 + 7 * i;
        self.settings.edgeInvert[i] = (i + 9) % 2;
        self.settings.edgeOpacity[i] = 30 + 11 * i;
        self.settings.edgeThreshold[i] = 0.35 + 0.1 * i;
    }
    frameUpdate(&self, 0, 0.55);
    // Its samples: 4096 from its generator, colours a little beyond 0..1.
    std::vector<ShadingRecord> samples(4096);
    uint32_t seed = 7;
    const auto unitRandom = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return ((seed >> 8) % 100001) / 100000.0;
    };
    for (ShadingRecord &sample : samples) {
        sample = {};
        for (double &c : sample.color)
            c = unitRandom() * 1.1 - 0.05;
        sample.luminosity = unitRandom();
        sample.diffuse = unitRandom();
        sample.specular = unitRandom();
        sample.reflectivity = unitRandom();
        sample.transparency = unitRandom();
        sample.facingCosine = unitRandom() * 1.2 - 0.1;
    }
    SampleFunction function = evaluate;
    benchmark::DoNotOptimize(function);
    ShadingRecord record;
    std::size_t k = 0;
    for (auto _ : state) {
        record = samples[k];
        function(&self, &record);
        benchmark::DoNotOptimize(&record);
        benchmark::ClobberMemory();
        k = (k + 1) % samples.size();
    }
}
BENCHMARK(BM_WindowsHostWorkload)->Name("Tintaro/six/mixed/windows-host-workload");

// ---- Tintaro: frameUpdate ---------------------------------------------------

// Animated: the morph envelope moves 1/30 of a key per frame; unchanged:
// the same position every frame.
void frameUpdateBench(benchmark::State &state, int keyCount, int dynamic, bool animated) {
    const EnvelopeService *saved = services.envelopes;
    services.envelopes = &pointedEnvelopes;
    {
        BenchInstance instance(keyCount);
        ShaderInstance &self = *instance.self;
        self.settings.dynamicMorph = dynamic;
        self.settings.envelopes[morphSlot].envelope = &instance.morph;
        instance.morph = 0.5;
        frameUpdate(&self, 0, 0.0);
        double time = 0;
        for (auto _ : state) {
            if (animated) {
                instance.morph += 1.0 / 30;
                if (instance.morph >= keyCount - 1) instance.morph -= keyCount - 1;
            }
            frameUpdate(&self, 0, time);
            benchmark::ClobberMemory();
            time += 1.0 / 30;
        }
    }
    services.envelopes = saved;
}

void registerFrameUpdate() {
    for (int keys : {2, 6, maxMorphKeys})
        for (int animated : {0, 1})
            for (int dynamic : {1, 0}) {
                const std::string name = std::string("FrameUpdate/") +
                                         (animated ? "animated/" : "unchanged/") +
                                         (dynamic ? "dynamic/" : "static/") + std::to_string(keys);
                benchmark::RegisterBenchmark(name.c_str(), frameUpdateBench, keys, dynamic,
                                             animated != 0)
                    ->Unit(benchmark::kMicrosecond);
            }
}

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
BENCHMARK(BM_BuildSpectrumTable)->Name("BuildSpectrumTable");

// ---- The summary -----------------------------------------------------------

// The console's report, and at the end one table of medians: every mode
// against Normal on the same settings, and Normal against the floor.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    explicit SummaryReporter(bool colour)
        : ConsoleReporter(colour ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred) continue;
            std::string name = run.run_name.str();
            if (const auto manual = name.rfind("/manual_time"); manual != std::string::npos)
                name.erase(manual);
            repetitions_ = std::max(repetitions_, static_cast<long long>(run.repetitions));
            const auto ratio = run.counters.find("ratio");
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name != "median") continue;
                medians_[name] = nanoseconds(run);
                if (ratio != run.counters.end()) pairedMedians_[name] = ratio->second.value;
            } else {
                samples_[name].push_back(nanoseconds(run));
                if (ratio != run.counters.end()) paired_[name].push_back(ratio->second.value);
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        if (median(medians_, samples_, "Tintaro/six/Normal/default") <= 0) return;
        std::FILE *out = stdout;
        std::fprintf(out,
                     "\nMedians of %lld repetitions: CPU ns per sample, (x) its ratio to Normal "
                     "in the same column, [p] the median ratio of alternating batches (Paired/)\n",
                     repetitions_);
        std::fprintf(out, "%-11s", "mode");
        for (const char *column : columns)
            std::fprintf(out, " %26s", column);
        std::fprintf(out, "\n");
        double worst[std::size(columns)] = {}, worstPaired[std::size(columns)] = {};
        for (const char *mode : modeNames) {
            std::fprintf(out, "%-11s", mode);
            for (std::size_t c = 0; c < std::size(columns); ++c) {
                const double time = median(medians_, samples_, cell("Tintaro/", mode, columns[c]));
                const double normal =
                    median(medians_, samples_, cell("Tintaro/", "Normal", columns[c]));
                const double paired =
                    median(pairedMedians_, paired_, cell("Paired/", mode, columns[c]));
                char text[48] = "-";
                if (time > 0 && normal > 0) {
                    const double ratio = time / normal;
                    worst[c] = std::max(worst[c], ratio);
                    worstPaired[c] = std::max(worstPaired[c], paired);
                    if (paired > 0)
                        std::snprintf(text, sizeof text, "%.1f (%.2fx) [%.2f]", time, ratio,
                                      paired);
                    else
                        std::snprintf(text, sizeof text, "%.1f (%.2fx)", time, ratio);
                }
                std::fprintf(out, " %26s", text);
            }
            std::fprintf(out, "\n");
        }
        std::fprintf(out, "%-11s", "worst");
        for (std::size_t c = 0; c < std::size(columns); ++c) {
            char text[48];
            std::snprintf(text, sizeof text, "(%.2fx) [%.2f]", worst[c], worstPaired[c]);
            std::fprintf(out, " %26s", text);
        }
        std::fprintf(out, "\n\nSix channels in Normal against the floor kernel (Floor), and "
                          "against one that fades in pairs as evaluate does (FloorPairs), each "
                          "channel on its own source (six) and on the next one's (rotated):\n");
        for (const char *sources : {"six", "rotated"})
            for (const char *floorName : {"Floor", "FloorPairs"})
                for (const char *settings : {"default", "edge"}) {
                    const std::string tail = std::string("/") + sources + "/Normal/" + settings;
                    const double floor = median(medians_, samples_, floorName + tail);
                    const double mine = median(medians_, samples_, "Tintaro" + tail);
                    const double paired =
                        median(pairedMedians_, paired_,
                               std::string("Paired/") + sources + "/" + floorName + "/" + settings);
                    if (floor > 0 && mine > 0)
                        std::fprintf(
                            out, "  %-8s %-10s %-8s %6.1f ns against %6.1f ns: %.2fx [%.2f]\n",
                            sources, floorName, settings, mine, floor, mine / floor, paired);
                }
        std::fprintf(out,
                     "\nThe surfaces of examples/composite_modes.json against their floors:\n");
        for (const char *mode : modeNames) {
            const double floor = median(medians_, samples_, std::string("Floor/composite/") + mode);
            const double mine =
                median(medians_, samples_, std::string("Tintaro/composite/") + mode);
            if (floor > 0 && mine > 0)
                std::fprintf(out, "  %-11s %6.1f ns against %6.1f ns: %.2fx\n", mode, mine, floor,
                             mine / floor);
        }
    }

  private:
    static constexpr const char *columns[] = {"six/default", "six/edge", "one/default", "one/edge"};

    // Tintaro/six/Hue/default from "Tintaro/", "Hue" and "six/default".
    static std::string cell(const char *family, const char *mode, const char *column) {
        std::string name = std::string(family) + column;
        name.insert(name.find('/', std::strlen(family)), std::string("/") + mode);
        return name;
    }

    // CPU time: a repetition that the scheduler put aside is not charged
    // for it. The pairs' manual time is the clock's.
    static double nanoseconds(const Run &run) {
        return run.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }

    // The median the library reported, or of the repetitions seen.
    static double median(const std::map<std::string, double> &reported,
                         const std::map<std::string, std::vector<double>> &seen,
                         const std::string &name) {
        if (const auto found = reported.find(name); found != reported.end()) return found->second;
        const auto found = seen.find(name);
        if (found == seen.end() || found->second.empty()) return 0;
        std::vector<double> values = found->second;
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    std::map<std::string, double> medians_, pairedMedians_;
    std::map<std::string, std::vector<double>> samples_, paired_;
    long long repetitions_ = 0;
};

// --pin_cpu=N: this process on CPU N alone, so that the scheduler moves
// none of the repetitions. Taken out of the arguments; false on a bad value.
bool pinFromArguments(int &argc, char **argv) {
    const std::string flag = "--pin_cpu=";
    int kept = 1;
    bool ok = true;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument.rfind(flag, 0) != 0) {
            argv[kept++] = argv[k];
            continue;
        }
        char *end = nullptr;
        const long cpu = std::strtol(argument.c_str() + flag.size(), &end, 10);
#if defined(__linux__)
        cpu_set_t set;
        CPU_ZERO(&set);
        if (*end == '\0' && end != argument.c_str() + flag.size() && cpu >= 0 &&
            cpu < CPU_SETSIZE) {
            CPU_SET(int(cpu), &set);
            ok = sched_setaffinity(0, sizeof set, &set) == 0;
        } else {
            ok = false;
        }
#else
        (void)cpu;
        ok = false;
#endif
        if (!ok)
            std::fprintf(stderr, "render_bench: cannot pin to CPU '%s'\n",
                         argument.c_str() + flag.size());
    }
    argc = kept;
    argv[argc] = nullptr;
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    if (!optimised)
        std::fprintf(stderr, "warning: render_bench was built without optimisation; its figures "
                             "mean nothing (use the release preset)\n");
    if (!pinFromArguments(argc, argv)) return 1;
    // Seven short interleaved repetitions unless the command line says
    // otherwise (later flags win).
    std::vector<char *> arguments(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=7";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char minTime[] = "--benchmark_min_time=0.05";
    arguments.insert(arguments.begin() + 1, {repetitions, interleave, minTime});
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    registerEvaluate();
    registerFrameUpdate();
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
#if defined(__linux__)
    SummaryReporter reporter(isatty(STDOUT_FILENO) == 1);
#else
    SummaryReporter reporter(false);
#endif
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
