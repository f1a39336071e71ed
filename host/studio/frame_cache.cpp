#include "host/studio/frame_cache.h"

namespace tintaro::host::studio {

FrameCache::FrameCache(int first, int last) : first_(first), last_(last) {}

uint64_t FrameCache::generation() const {
    const std::lock_guard lock(mutex_);
    return generation_;
}

uint64_t FrameCache::invalidate() {
    const std::lock_guard lock(mutex_);
    frames_.clear();
    return ++generation_;
}

bool FrameCache::store(uint64_t generation, int frame, Image image) {
    const std::lock_guard lock(mutex_);
    if (generation != generation_ || frame < first_ || frame > last_) return false;
    frames_[frame] = std::make_shared<const Image>(std::move(image));
    return true;
}

std::shared_ptr<const Image> FrameCache::find(int frame) const {
    const std::lock_guard lock(mutex_);
    const auto found = frames_.find(frame);
    return found == frames_.end() ? nullptr : found->second;
}

int FrameCache::count() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(frames_.size());
}

std::optional<int> FrameCache::nextMissing(int from) const {
    const std::lock_guard lock(mutex_);
    if (from < first_ || from > last_) from = first_;
    for (int step = 0; step < size(); ++step) {
        const int frame = first_ + (from - first_ + step) % size();
        if (frames_.find(frame) == frames_.end()) return frame;
    }
    return std::nullopt;
}

std::vector<int> FrameCache::missingNearest(int from) const {
    const std::lock_guard lock(mutex_);
    std::vector<int> missing;
    from = from < first_ ? first_ : from > last_ ? last_ : from;
    const auto add = [&](int frame) {
        if (frame >= first_ && frame <= last_ && frames_.find(frame) == frames_.end())
            missing.push_back(frame);
    };
    add(from);
    for (int step = 1; step < size(); ++step) {
        add(from + step);
        add(from - step);
    }
    return missing;
}

} // namespace tintaro::host::studio
