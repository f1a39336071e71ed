// The studio's rendered frames, shared by the window (which shows them) and
// the render thread (which fills them). Every edit of the scene starts a new
// generation: the frames of the old one are dropped, and a frame finished
// for an old generation is refused, so no picture of a stale scene shows.
// It holds at most a budget of bytes: when the range's frames do not all
// fit, it keeps the frames nearest the one the slider is on (more of them
// ahead of it, where playing goes) and drops the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "host/image/png_writer.h"

namespace tintaro::host::studio {

class FrameCache {
  public:
    // Frames first..last, first <= last, each of frameBytes bytes, at most
    // budget bytes of them (frameBytes 0: no limit).
    FrameCache(int first, int last, std::size_t frameBytes = 0,
               std::size_t budget = static_cast<std::size_t>(-1));

    int first() const { return first_; }
    int last() const { return last_; }
    int size() const { return last_ - first_ + 1; }
    // How many frames the budget holds, at most size().
    int capacity() const { return capacity_; }

    // The slider is on frame now: the frames too far from it are dropped.
    void focus(int frame);
    // Frames dropped for the budget so far.
    long long dropped() const;

    uint64_t generation() const;
    // Drops every frame; the new generation.
    uint64_t invalidate();
    // Keeps image as frame's picture, unless generation is no longer the
    // current one or frame lies outside the range; whether it was kept.
    bool store(uint64_t generation, int frame, Image image);
    // The frame's picture, or null when it is not rendered (yet).
    std::shared_ptr<const Image> find(int frame) const;
    int count() const;
    // The first frame not rendered, looking from `from` to the last frame
    // and then on from the first, among those the budget keeps around the
    // focus; nullopt when every one of them is there.
    std::optional<int> nextMissing(int from) const;
    // The frames not rendered among those the budget keeps, nearest to
    // `from` first (at one distance the one ahead, where playing goes,
    // before the one behind).
    std::vector<int> missingNearest(int from) const;

  private:
    // The frames kept around the focus: lo..hi.
    std::pair<int, int> window() const;

    int first_, last_;
    int capacity_;
    int focus_;
    long long dropped_ = 0;
    mutable std::mutex mutex_;
    uint64_t generation_ = 0;
    std::map<int, std::shared_ptr<const Image>> frames_;
};

} // namespace tintaro::host::studio
