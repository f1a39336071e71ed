/*
 * Orders the bands of a frame's PNG by estimated cost and shares the work on them between forked
 * processes. The order from bandsByCost is copied by SharedBands into one shared mapping, beside a
 * queue counter and a record and a room for each band. Workers get band numbers from take or dealt
 * and fill the room and record; the parent checks complete and then calls join. The object has to
 * be built before the fork, and mapped checked before the shared data is used.
 */
#include "host/cli/tile_queue.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>

#include "host/raycast/renderer.h"
#include "host/scene/shader_block.h"

namespace tintaro::host {

std::vector<int> bandsByCost(const Scene &scene, const PngLayout &layout) {
    // What one sample costs by what it hits: the background least, a shaded
    // surface more, and a reflection or transparency a second trace on top.
    std::vector<int> surfaceCost(scene.surfaces.size());
    for (std::size_t s = 0; s < scene.surfaces.size(); ++s) {
        const Surface &surface = scene.surfaces[s];
        const bool ramped = surface.ramp.has_value();
        // Both ends of a ramp count, since a surface with a plain base can still turn reflective
        // or transparent towards the ramp's end.
        const bool bounces =
            surface.base.reflectivity > 0 || surface.base.transparency > 0 ||
            (ramped && (surface.ramp->end.reflectivity > 0 || surface.ramp->end.transparency > 0));
        // A plain surface with no shader costs 4, a reflective one with two shaders 4 + 2 + 8 =
        // 14, the background 1. Only the proportions matter, as the sums are just compared.
        surfaceCost[s] = 4 + static_cast<int>(surface.shaderBlocks.size()) + (bounces ? 8 : 0);
    }
    const int bands = layout.bands();
    // About 64 rays along the band's middle row: a width of 640 gives step 10 and x = 5, 15 up to
    // 635. The lower bound of 1 keeps the loop moving for widths below 64.
    const int step = std::max(1, layout.width / 64);
    std::vector<long> cost(static_cast<std::size_t>(bands), 0);
    for (int b = 0; b < bands; ++b) {
        const int y = (layout.bandFirstRow(b) + layout.bandEndRow(b)) / 2;
        long sum = 0;
        for (int x = step / 2; x < layout.width; x += step) {
            const int surface = pickSurface(scene, layout.width, layout.height, x, y);
            sum += surface < 0 ? 1 : surfaceCost[static_cast<std::size_t>(surface)];
        }
        // Scaled by the band's rows, so that a shorter band ranks below a full one with the same
        // middle row.
        cost[static_cast<std::size_t>(b)] = sum * (layout.bandEndRow(b) - layout.bandFirstRow(b));
    }
    std::vector<int> order(static_cast<std::size_t>(bands));
    std::iota(order.begin(), order.end(), 0);
    // Ties keep the picture's order, so that a plain sky goes top to bottom.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return cost[static_cast<std::size_t>(a)] > cost[static_cast<std::size_t>(b)];
    });
    return order;
}

namespace {

// Rounds at up to a multiple of alignment: 4 to 8 gives (4 + 7) / 8 * 8 = 8, and 8 stays 8.
std::size_t alignUp(std::size_t at, std::size_t alignment) {
    return (at + alignment - 1) / alignment * alignment;
}

} // namespace

// order must hold one entry for each band, since room for exactly that many is laid out and the
// whole span is copied in.
SharedBands::SharedBands(const PngLayout &layout, std::span<const int> order, int workers)
    : layout_(layout), bands_(layout.bands()), workers_(workers) {
    const std::size_t n = static_cast<std::size_t>(bands_);
    const std::size_t overAt = alignUp(sizeof(int), alignof(uint64_t));
    const std::size_t recordsAt =
        alignUp(overAt + sizeof(uint64_t) * static_cast<std::size_t>(workers), alignof(PngBand));
    const std::size_t orderAt = alignUp(recordsAt + sizeof(PngBand) * n, alignof(int));
    std::size_t at = orderAt + sizeof(int) * n;
    const std::size_t roomsAt = at;
    offsets_.reserve(n);
    for (int b = 0; b < bands_; ++b) {
        offsets_.push_back(at - roomsAt);
        at += layout.bandCapacity(b);
    }
    size_ = at;
    void *memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    // memory_ and the pointers into it stay null; mapped tells the caller.
    if (memory == MAP_FAILED) return;
    memory_ = memory; // zeroed: no band taken, none encoded
    auto *bytes = static_cast<uint8_t *>(memory_);
    next_ = reinterpret_cast<int *>(bytes);
    overBudget_ = reinterpret_cast<uint64_t *>(bytes + overAt);
    records_ = reinterpret_cast<PngBand *>(bytes + recordsAt);
    for (std::size_t b = 0; b < n; ++b)
        new (records_ + b) PngBand{};
    order_ = reinterpret_cast<int *>(bytes + orderAt);
    std::copy(order.begin(), order.end(), order_);
    rooms_ = bytes + roomsAt;
}

SharedBands::~SharedBands() {
    if (memory_ != nullptr) munmap(memory_, size_);
}

// Uses no shared state: with 3 workers and 8 bands, worker 1 gets bands 1, 4 and 7, then -1. The
// cost order plays no part here.
int SharedBands::dealt(int w, int turn) const {
    const int band = w + turn * workers_;
    return band < bands_ ? band : -1;
}

int SharedBands::take() const {
    static_assert(std::atomic_ref<int>::is_always_lock_free, "shared between processes");
    // fetch_add hands each place to one caller only, in whatever process. The counter runs on past
    // bands_ when callers keep asking, and they keep getting -1.
    const int place = std::atomic_ref<int>(*next_).fetch_add(1);
    return place < bands_ ? order_[place] : -1;
}

std::span<uint8_t> SharedBands::room(int band) const {
    return {rooms_ + offsets_[static_cast<std::size_t>(band)], layout_.bandCapacity(band)};
}

PngBand &SharedBands::record(int band) const { return records_[band]; }

uint64_t &SharedBands::overBudget(int worker) const { return overBudget_[worker]; }

bool SharedBands::complete() const {
    for (int b = 0; b < bands_; ++b)
        if (records_[b].size == 0) return false;
    return true;
}

// Call it once complete holds: a band still at size 0 would go in as an empty chunk.
std::vector<uint8_t> SharedBands::join() const {
    std::vector<std::span<const uint8_t>> chunks;
    chunks.reserve(static_cast<std::size_t>(bands_));
    for (int b = 0; b < bands_; ++b)
        chunks.push_back(room(b).first(records_[b].size));
    return joinPng(layout_, chunks,
                   std::span<const PngBand>(records_, static_cast<std::size_t>(bands_)));
}

} // namespace tintaro::host
