// Renders the studio's frames on one background thread, so the window stays
// responsive, into a FrameCache: the frame the window shows first, then the
// others of the range in order, for playing.
//
// Why one thread: the module shades one sample at a time per process
// (linked surfaces share one block of values), and its instances, like the
// host it calls back, are not made for two threads. So only this thread
// ever calls into the module and the host it is bound to; the window's own
// scene reading and saving use envelopes of their own (shader_block.h) and
// share nothing with it, and panels run in child processes.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/host_abi.h"
#include "host/scene/scene.h"
#include "host/studio/frame_cache.h"

namespace tintaro::host::studio {

struct RenderProgress {
    int framesDone = 0, frames = 0;
    int rowsDone = 0, rows = 0; // of the frame being rendered; rows 0 when none is
};

class RenderWorker {
  public:
    // ops (a started shader server) must outlive the worker; wake is called
    // from the render thread after every band of rows and every frame.
    RenderWorker(const ShaderOps &ops, FrameCache &cache, int width, int height,
                 std::function<void()> wake);
    ~RenderWorker(); // stops the thread, at the latest after its band of rows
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
    void run();
    bool renderFrame(const Scene &scene, uint64_t generation, int frame);

    const ShaderOps &ops_;
    FrameCache &cache_;
    const int width_, height_;
    std::function<void()> wake_;

    mutable std::mutex state_;
    std::condition_variable changed_;
    std::shared_ptr<const Scene> scene_;
    int wanted_ = 0;
    bool stopping_ = false;
    std::string failure_;
    uint64_t failedGeneration_ = 0;
    int rowsDone_ = 0;
    bool rendering_ = false;
    std::thread thread_;
};

} // namespace tintaro::host::studio
