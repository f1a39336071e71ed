/*
 * Two callback-driven streams over memory: state() hands out the mode, the object's own address as
 * user data and a static function, which casts that address back to reach the object. Saving
 * appends to a vector; loading copies from a span and advances position_.
 */
#include "host/services/memory_state.h"

#include <algorithm>
#include <cstring>

namespace tintaro::host {

SaveState MemorySaveState::state() { return SaveState{mode_, this, &MemorySaveState::write}; }

int32_t MemorySaveState::write(void *userData, const char *buffer, int32_t bytes) {
    if (bytes <= 0 || buffer == nullptr) return 0;
    auto &self = *static_cast<MemorySaveState *>(userData);
    const auto *data = reinterpret_cast<const uint8_t *>(buffer);
    self.bytes_.insert(self.bytes_.end(), data, data + bytes);
    return bytes;
}

LoadState MemoryLoadState::state() { return LoadState{mode_, this, &MemoryLoadState::read}; }

int32_t MemoryLoadState::read(void *userData, char *buffer, int32_t bytes) {
    if (bytes <= 0 || buffer == nullptr) return 0;
    auto &self = *static_cast<MemoryLoadState *>(userData);
    // Limited to what is left: with 10 bytes and position_ at 8, a request for 4 delivers 2, and
    // the next one 0.
    const std::size_t count =
        std::min(static_cast<std::size_t>(bytes), self.bytes_.size() - self.position_);
    if (count > 0) std::memcpy(buffer, self.bytes_.data() + self.position_, count);
    self.position_ += count;
    return static_cast<int32_t>(count);
}

} // namespace tintaro::host
