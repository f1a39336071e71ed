// One frame rendered by several worker processes: the bands of its PNG
// (host/image/png_encoder.h) are the tiles. Each worker takes the next band
// from a queue shared with the others, dearest first, traces it, encodes it
// and leaves the encoded chunk in memory shared with the parent, which only
// joins the chunks. So no worker waits on a fixed share, and the picture's
// encoding is spread over the workers as its tracing is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/image/png_encoder.h"
#include "host/scene/scene.h"
#include "host/scene/shader_block.h"

namespace tintaro::host {

// The bands of layout in order of their estimated cost, dearest first: the
// surfaces that primary rays through a sparse grid of each band hit, a
// reflective or transparent one counting most. The dear bands are dealt
// first so that the last ones dealt are short and the workers end together.
std::vector<int> bandsByCost(const Scene &scene, const PngLayout &layout);

// Memory shared by the parent and the workers it forks: the queue's next
// place, each worker's count of pixels over the ray budget, the order, and
// per band its encoded chunk and what the join needs of it.
class SharedBands {
  public:
    SharedBands(const PngLayout &layout, std::span<const int> order, int workers);
    ~SharedBands();
    SharedBands(const SharedBands &) = delete;
    SharedBands &operator=(const SharedBands &) = delete;

    bool mapped() const { return memory_ != nullptr; }
    const PngLayout &layout() const { return layout_; }
    // The next band to take, or -1 once every band is taken (any process).
    int take() const;
    // Worker w's band of its turn-th turn when the bands are dealt in a
    // fixed way (w, w + workers, ... from the top), or -1 past the last.
    int dealt(int w, int turn) const;
    // Where band's chunk goes, and its record: size 0 until it is encoded.
    std::span<uint8_t> room(int band) const;
    PngBand &record(int band) const;
    uint64_t &overBudget(int worker) const;
    // Whether every band is encoded.
    bool complete() const;
    // The PNG file of the encoded bands.
    std::vector<uint8_t> join() const;

  private:
    PngLayout layout_;
    int bands_ = 0;
    int workers_ = 0;
    std::vector<std::size_t> offsets_; // of each band's room
    std::size_t size_ = 0;
    void *memory_ = nullptr;
    // Within memory_, in this order, each aligned for what it holds.
    int *next_ = nullptr;
    uint64_t *overBudget_ = nullptr;
    PngBand *records_ = nullptr;
    int *order_ = nullptr;
    uint8_t *rooms_ = nullptr;
};

} // namespace tintaro::host
