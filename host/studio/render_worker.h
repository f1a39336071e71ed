// Renders the studio's frames in the background into a FrameCache, so the
// window stays responsive: the frame the window shows first, then the
// others of the range nearest to it first, for playing.
//
// Why processes: the module shades one sample at a time per process
// (linked surfaces share one block of values), and its instances, like the
// host it calls back, are not made for two threads. So one thread here
// deals frames to a crew of worker processes forked from it, one per core,
// each rendering whole frames with instances of its own; only they call
// into the module's render operations. A new scene gets a new crew, forked
// with it. The window's own scene reading and saving use envelopes of
// their own (shader_block.h), and panels run in child processes.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/host_abi.h"
#include "host/process/pipe.h"
#include "host/scene/scene.h"
#include "host/studio/frame_cache.h"

namespace tintaro::host::studio {

struct RenderProgress {
    int framesDone = 0, frames = 0;
    int rowsDone = 0, rows = 0; // of the frames being rendered, summed; rows 0 when none is
};

class RenderWorker {
  public:
    // ops (a started shader server) must outlive the worker; wake is called
    // from the dealing thread after every band of rows and every frame.
    // processes: how many render at once; 0 for one per core.
    RenderWorker(const ShaderOps &ops, FrameCache &cache, int width, int height,
                 std::function<void()> wake, int processes = 0);
    ~RenderWorker(); // stops the thread and ends the crew
    RenderWorker(const RenderWorker &) = delete;
    RenderWorker &operator=(const RenderWorker &) = delete;

    // The scene to render from now on: the cache is invalidated.
    void setScene(const Scene &scene);
    // The frame to render before any other.
    void want(int frame);
    RenderProgress progress() const;
    // Why the scene could not be rendered (the module refused an instance); empty when it can.
    std::string failure() const;

  private:
    struct Crew;
    void run();
    // Tells the dealing thread that something changed.
    void poke();

    const ShaderOps &ops_;
    FrameCache &cache_;
    const int width_, height_;
    std::function<void()> wake_;
    const int processes_;
    process::Pipe poke_; // a byte written wakes the dealing thread's poll

    mutable std::mutex state_;
    std::shared_ptr<const Scene> scene_;
    int wanted_ = 0;
    bool stopping_ = false;
    std::string failure_;
    uint64_t failedGeneration_ = 0;
    int rowsDone_ = 0, rendering_ = 0;
    std::thread thread_;
};

} // namespace tintaro::host::studio
