/*
 * Keeps finished frames under one mutex, limited to a window of capacity_ frames around focus_. A
 * renderer must read generation() before it starts on a frame and pass that number to store, which
 * checks it and the window again because invalidate or focus may have run meanwhile. Pictures are
 * handed out as shared pointers, so one dropped from the map lives on while a caller holds it.
 */
#include "host/studio/frame_cache.h"

#include <algorithm>

namespace tintaro::host::studio {

FrameCache::FrameCache(int first, int last, std::size_t frameBytes, std::size_t budget)
    : first_(first), last_(last), capacity_(last - first + 1), focus_(first) {
    // For 10 frames of 300 bytes, a budget of 1000 gives a capacity of 3. A budget below one frame
    // still gives 1, so the window is never empty.
    if (frameBytes > 0 && budget / frameBytes < static_cast<std::size_t>(capacity_))
        capacity_ = static_cast<int>(std::max<std::size_t>(budget / frameBytes, 1));
}

// Call with mutex_ held, since it reads focus_.
std::pair<int, int> FrameCache::window() const {
    if (capacity_ >= size()) return {first_, last_};
    // For frames 0..99 and capacity 4, focus 10 gives 9..12, one behind and two ahead. Focus 99 is
    // clamped to 96..99, so the window keeps its full width at the ends.
    const int lo = std::clamp(focus_ - (capacity_ - 1) / 2, first_, last_ - capacity_ + 1);
    return {lo, lo + capacity_ - 1};
}

void FrameCache::focus(int frame) {
    const std::lock_guard lock(mutex_);
    focus_ = std::clamp(frame, first_, last_);
    const auto [lo, hi] = window();
    for (auto at = frames_.begin(); at != frames_.end();) {
        if (at->first >= lo && at->first <= hi) {
            ++at;
            continue;
        }
        at = frames_.erase(at);
        ++dropped_;
    }
}

long long FrameCache::dropped() const {
    const std::lock_guard lock(mutex_);
    return dropped_;
}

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
    // The slider moved away while it was rendered.
    if (const auto [lo, hi] = window(); frame < lo || frame > hi) {
        // Counts as dropped like an evicted frame; one refused for its generation or range does
        // not.
        ++dropped_;
        return false;
    }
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
    const auto [lo, hi] = window();
    if (from < lo || from > hi) from = lo;
    const int span = hi - lo + 1;
    for (int step = 0; step < span; ++step) {
        // Wraps within the window: for 8..12 and from 11, the order is 11, 12, 8, 9, 10.
        const int frame = lo + (from - lo + step) % span;
        if (frames_.find(frame) == frames_.end()) return frame;
    }
    return std::nullopt;
}

std::vector<int> FrameCache::missingNearest(int from) const {
    const std::lock_guard lock(mutex_);
    std::vector<int> missing;
    const std::pair<int, int> kept = window();
    const int lo = kept.first, hi = kept.second;
    from = std::clamp(from, lo, hi);
    const auto add = [&](int frame) {
        if (frame >= lo && frame <= hi && frames_.find(frame) == frames_.end())
            missing.push_back(frame);
    };
    add(from);
    // The widest distance is hi - lo, so both ends are reached from wherever it starts; add skips
    // what falls outside. For 8..12 and from 9, the order is 9, 10, 8, 11, 12.
    for (int step = 1; step <= hi - lo; ++step) {
        add(from + step);
        add(from - step);
    }
    return missing;
}

} // namespace tintaro::host::studio
