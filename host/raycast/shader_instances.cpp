/*
 * Drives the module's shader instances through one render, counting their evaluations and timing
 * them on request. instances_ and flags_ grow together in add, so one index serves both, and
 * beginRender stores the flags that evaluate tests for each sample. setTimed first measures what
 * reading the clock costs, and evaluate subtracts that from its intervals.
 */
#include "host/raycast/shader_instances.h"

#include <chrono>
#include <cstdint>

#include "host/services/memory_state.h"

namespace tintaro::host {

ShaderInstances::~ShaderInstances() {
    if (rendering_) endRender();
    for (void *instance : instances_)
        ops_.destroy(instance);
}

int ShaderInstances::add(std::span<const uint8_t> block, std::size_t *consumed) {
    void *instance = ops_.create();
    // On this path nothing is stored and consumed is left untouched.
    if (instance == nullptr) return -1;
    MemoryLoadState memory(block);
    const LoadState state = memory.state();
    ops_.load(instance, &state);
    if (consumed != nullptr) *consumed = memory.position();
    instances_.push_back(instance);
    // The zero keeps evaluate from calling into this instance until beginRender has stored its
    // real flags.
    flags_.push_back(0);
    return static_cast<int>(instances_.size() - 1);
}

void ShaderInstances::beginRender() {
    for (void *instance : instances_)
        ops_.init(instance);
    for (std::size_t i = 0; i < instances_.size(); ++i)
        flags_[i] = ops_.flags(instances_[i]);
    rendering_ = true;
}

void ShaderInstances::frameUpdate(int32_t frame, double time) {
    for (void *instance : instances_)
        ops_.frameUpdate(instance, frame, time);
}

namespace {

// The least interval two back-to-back clock reads measure, in nanoseconds.
int64_t emptyInterval() {
    using Clock = std::chrono::steady_clock;
    // Starting at the largest value lets the first reading replace it. Taking the least of many
    // readings keeps interruptions between the two clock reads out of the result.
    int64_t least = INT64_MAX;
    for (int i = 0; i < 1000; ++i) {
        const auto start = Clock::now();
        const auto spent =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        least = spent < least ? spent : least;
    }
    return least;
}

} // namespace

void ShaderInstances::setTimed(bool timed) {
    timed_ = timed;
    if (timed) clockNanoseconds_ = emptyInterval();
}

void ShaderInstances::evaluate(int index, ShadingRecord &record) {
    const auto i = static_cast<std::size_t>(index);
    if (flags_[i] == 0) return;
    ++evaluateCalls_;
    if (!timed_) {
        ops_.evaluate(instances_[i], &record);
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    ops_.evaluate(instances_[i], &record);
    const int64_t spent = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
    // With a clock cost of 40, an interval of 250 adds 210 and one of 30 adds 0. Without the floor
    // at 0, a negative difference would turn into a huge unsigned value.
    evaluateNanoseconds_ +=
        static_cast<uint64_t>(spent > clockNanoseconds_ ? spent - clockNanoseconds_ : 0);
}

void ShaderInstances::endRender() {
    for (void *instance : instances_)
        ops_.cleanup(instance);
    rendering_ = false;
}

} // namespace tintaro::host
