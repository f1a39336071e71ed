#include "host/studio/render_worker.h"

#include "host/raycast/renderer.h"

namespace tintaro::host::studio {
namespace {

constexpr int bandRows = 8; // rows traced between looks at a newer scene

} // namespace

RenderWorker::RenderWorker(const ShaderOps &ops, FrameCache &cache, int width, int height,
                           std::function<void()> wake)
    : ops_(ops), cache_(cache), width_(width), height_(height), wake_(std::move(wake)),
      wanted_(cache.first()) {
    thread_ = std::thread([this] { run(); });
}

RenderWorker::~RenderWorker() {
    {
        const std::lock_guard lock(state_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void RenderWorker::setScene(const Scene &scene) {
    auto copy = std::make_shared<const Scene>(scene);
    {
        const std::lock_guard lock(state_);
        scene_ = std::move(copy);
        cache_.invalidate();
        failure_.clear();
    }
    changed_.notify_all();
}

void RenderWorker::want(int frame) {
    {
        const std::lock_guard lock(state_);
        wanted_ = frame;
    }
    cache_.focus(frame);
    changed_.notify_all();
}

RenderProgress RenderWorker::progress() const {
    const std::lock_guard lock(state_);
    return {cache_.count(), cache_.capacity(), rendering_ ? rowsDone_ : 0,
            rendering_ ? height_ : 0};
}

std::string RenderWorker::failure() const {
    const std::lock_guard lock(state_);
    return failure_;
}

void RenderWorker::run() {
    for (;;) {
        std::shared_ptr<const Scene> scene;
        uint64_t generation = 0;
        int frame = 0;
        {
            std::unique_lock lock(state_);
            changed_.wait(lock, [&] {
                if (stopping_) return true;
                if (!scene_ || (failedGeneration_ != 0 && failedGeneration_ == cache_.generation()))
                    return false;
                return cache_.nextMissing(wanted_).has_value();
            });
            if (stopping_) return;
            scene = scene_;
            generation = cache_.generation();
            frame = *cache_.nextMissing(wanted_);
            rendering_ = true;
            rowsDone_ = 0;
        }
        const bool done = renderFrame(*scene, generation, frame);
        {
            const std::lock_guard lock(state_);
            rendering_ = false;
        }
        if (!done) {
            const std::lock_guard lock(state_);
            if (!failure_.empty()) failedGeneration_ = generation;
        }
        wake_();
    }
}

// Fresh instances for every frame, so that a frame's picture is that of
// `render --frames N` whichever frames were rendered before it: the cache
// fills in any order. False when the frame was given up (a newer scene,
// stopping) or failed (failure_ says why).
bool RenderWorker::renderFrame(const Scene &scene, uint64_t generation, int frame) {
    const auto given_up = [&] {
        const std::lock_guard lock(state_);
        return stopping_ || cache_.generation() != generation;
    };
    std::unique_ptr<Renderer> renderer;
    Image image;
    image.width = width_;
    image.height = height_;
    image.rgb.assign(static_cast<std::size_t>(width_) * height_ * 3, 0);
    renderer = std::make_unique<Renderer>(scene, ops_);
    if (const Result<void> started = renderer->start(); !started) {
        renderer.reset();
        const std::lock_guard state(state_);
        if (cache_.generation() == generation) failure_ = describe(started.error());
        return false;
    }
    renderer->beginFrame(frame);
    bool complete = true;
    for (int row = 0; row < height_; row += bandRows) {
        if (given_up()) {
            complete = false;
            break;
        }
        const int end = row + bandRows < height_ ? row + bandRows : height_;
        Image band;
        band.width = width_;
        band.height = end - row;
        band.rgb.assign(static_cast<std::size_t>(width_) * band.height * 3, 0);
        renderer->traceRows(width_, height_, row, end, band);
        std::copy(band.rgb.begin(), band.rgb.end(),
                  image.rgb.begin() + static_cast<std::ptrdiff_t>(row) * width_ * 3);
        {
            const std::lock_guard lock(state_);
            rowsDone_ = end;
        }
        wake_();
    }
    renderer.reset(); // cleanup and destroy, on this thread like every call into the module
    return complete && cache_.store(generation, frame, std::move(image));
}

} // namespace tintaro::host::studio
