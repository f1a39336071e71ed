// Envelope key insertion in the stand-in host's envelope service: a preset
// with a million keys must build its envelope in well under a second, keys
// in time order or not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "host/services/envelope_service.h"

namespace {

enum Order { ascending, descending, shuffled };

void insertKeys(benchmark::State &state, Order order) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<double> times(count);
    for (std::size_t i = 0; i < count; ++i)
        times[i] = static_cast<double>(i);
    if (order == descending) std::reverse(times.begin(), times.end());
    if (order == shuffled) std::shuffle(times.begin(), times.end(), std::mt19937_64(12));
    tintaro::host::Envelopes envelopes;
    for (auto _ : state) {
        void *envelope = envelopes.create();
        for (double time : times)
            envelopes.addKey(envelope, {time, time});
        double value = 0; // the first evaluation sorts the batch once
        envelopes.evaluate(envelope, 0.5, &value);
        benchmark::DoNotOptimize(value);
        envelopes.destroy(envelope);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

void BM_InsertAscending(benchmark::State &state) { insertKeys(state, ascending); }
void BM_InsertDescending(benchmark::State &state) { insertKeys(state, descending); }
void BM_InsertShuffled(benchmark::State &state) { insertKeys(state, shuffled); }

BENCHMARK(BM_InsertAscending)
    ->Arg(100000)
    ->Arg(400000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertDescending)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertShuffled)->Arg(100000)->Arg(400000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
