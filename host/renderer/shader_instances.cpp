/*
 * Takes a set of module instances through loading, rendering and destruction, keeping a call count
 * and, on request, the time spent evaluating. The index that add returns selects both an instance
 * and its flags, and evaluate relies on beginRender having stored those flags.
 */
#include "host/renderer/shader_instances.h"

#include <chrono>

#include "host/services/memory_state.h"

namespace tintaro::host {

ShaderInstances::~ShaderInstances() {
    // cleanup works on live instances, so it has to run before the loop below destroys them.
    if (rendering_) endRender();
    for (void *instance : instances_) ops_.destroy(instance);
}

int ShaderInstances::add(std::span<const uint8_t> block) {
    void *instance = ops_.create();
    if (instance == nullptr) return -1;
    MemoryLoadState memory(block);
    const LoadState state = memory.state();
    ops_.load(instance, &state);
    instances_.push_back(instance);
    flags_.push_back(0);
    return static_cast<int>(instances_.size() - 1);
}

void ShaderInstances::beginRender() {
    for (void *instance : instances_) ops_.init(instance);
    for (std::size_t i = 0; i < instances_.size(); ++i) flags_[i] = ops_.flags(instances_[i]);
    rendering_ = true;
}

void ShaderInstances::frameUpdate(int32_t frame, double time) {
    for (void *instance : instances_) ops_.frameUpdate(instance, frame, time);
}

void ShaderInstances::evaluate(int index, ShadingRecord &record) {
    const auto i = static_cast<std::size_t>(index);
    // Zero also covers an instance added since the last beginRender. Skipped calls are not
    // counted.
    if (flags_[i] == 0) return;
    ++evaluateCalls_;
    if (!timed_) {
        ops_.evaluate(instances_[i], &record);
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    ops_.evaluate(instances_[i], &record);
    const auto spent = std::chrono::steady_clock::now() - start;
    // The interval includes the cost of reading the clock, so the total runs slightly above the
    // module's own time.
    evaluateNanoseconds_ += static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count());
}

void ShaderInstances::endRender() {
    for (void *instance : instances_) ops_.cleanup(instance);
    rendering_ = false;
}

} // namespace tintaro::host
