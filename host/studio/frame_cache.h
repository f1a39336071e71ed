// The studio's rendered frames, shared by the window (which shows them) and
// the render thread (which fills them). Every edit of the scene starts a new
// generation: the frames of the old one are dropped, and a frame finished
// for an old generation is refused, so no picture of a stale scene shows.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "host/image/png_writer.h"

namespace tintaro::host::studio {

class FrameCache {
  public:
    // Frames first..last, first <= last.
    FrameCache(int first, int last);

    int first() const { return first_; }
    int last() const { return last_; }
    int size() const { return last_ - first_ + 1; }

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
    // and then on from the first; nullopt when every frame is there.
    std::optional<int> nextMissing(int from) const;
    // The frames not rendered, nearest to `from` first (at one distance the
    // one ahead, where playing goes, before the one behind).
    std::vector<int> missingNearest(int from) const;

  private:
    int first_, last_;
    mutable std::mutex mutex_;
    uint64_t generation_ = 0;
    std::map<int, std::shared_ptr<const Image>> frames_;
};

} // namespace tintaro::host::studio
