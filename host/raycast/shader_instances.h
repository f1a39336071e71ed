// The module's instances of one render, driven through ShaderOps in the host's
// calling order: create and load (add), init and flags (beginRender),
// frameUpdate once per frame, evaluate once per sample, cleanup (endRender),
// destroy (destructor). Single-threaded: one call into the module at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/host_abi.h"

namespace tintaro::host {

class ShaderInstances {
  public:
    // ops must outlive this object.
    explicit ShaderInstances(const ShaderOps &ops) : ops_(ops) {}
    ShaderInstances(const ShaderInstances &) = delete;
    ShaderInstances &operator=(const ShaderInstances &) = delete;
    // Runs cleanup if a render is still open, then destroys every instance.
    ~ShaderInstances();

    // Creates an instance and loads block into it through a load state, as a
    // scene is restored. Its index, or -1 when the module could not create one;
    // consumed, when given, receives the bytes the module's load read.
    int add(std::span<const uint8_t> block, std::size_t *consumed = nullptr);
    // init, then flags, for every instance, in the order added.
    void beginRender();
    // frameUpdate of every instance for frame at time (seconds).
    void frameUpdate(int32_t frame, double time);
    // evaluate of one instance; skipped when its flags said it changes nothing.
    void evaluate(int index, ShadingRecord &record);
    // cleanup of every instance.
    void endRender();

    // Measure time spent in evaluate. Each call then costs two clock reads;
    // their own cost, measured here once, is taken off every interval.
    void setTimed(bool timed);
    // What flags returned for the instance (valid after beginRender).
    uint32_t flags(int index) const { return flags_[static_cast<std::size_t>(index)]; }
    uint64_t evaluateCalls() const { return evaluateCalls_; }
    double evaluateSeconds() const { return static_cast<double>(evaluateNanoseconds_) * 1e-9; }

  private:
    const ShaderOps &ops_;
    std::vector<void *> instances_;
    std::vector<uint32_t> flags_;
    bool rendering_ = false;
    bool timed_ = false;
    uint64_t evaluateCalls_ = 0;
    uint64_t evaluateNanoseconds_ = 0;
    int64_t clockNanoseconds_ = 0; // what an empty interval measures
};

} // namespace tintaro::host
