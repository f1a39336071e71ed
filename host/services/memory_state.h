// Load and save states backed by memory, for the stand-in host and tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/host_abi.h"

namespace tintaro::host {

// Collects everything written through state() in a byte vector.
class MemorySaveState {
  public:
    // mode is handed to the module as it stands; 0 is the only one it writes in.
    explicit MemorySaveState(int32_t mode = 0) : mode_(mode) {}
    MemorySaveState(const MemorySaveState &) = delete;
    MemorySaveState &operator=(const MemorySaveState &) = delete;

    // A state that appends to this object; valid while the object lives.
    SaveState state();
    const std::vector<uint8_t> &bytes() const { return bytes_; }

  private:
    static int32_t write(void *userData, const char *buffer, int32_t bytes);
    int32_t mode_;
    std::vector<uint8_t> bytes_;
};

// Delivers the bytes of a span (not copied: it must outlive the object) in order.
class MemoryLoadState {
  public:
    explicit MemoryLoadState(std::span<const uint8_t> bytes, int32_t mode = 0)
        : bytes_(bytes), mode_(mode) {}
    MemoryLoadState(const MemoryLoadState &) = delete;
    MemoryLoadState &operator=(const MemoryLoadState &) = delete;

    // A state that reads from this object; read returns the bytes actually
    // delivered, fewer (down to 0) at the end of the data.
    LoadState state();
    // Bytes delivered so far.
    std::size_t position() const { return position_; }

  private:
    static int32_t read(void *userData, char *buffer, int32_t bytes);
    std::span<const uint8_t> bytes_;
    int32_t mode_;
    std::size_t position_ = 0;
};

} // namespace tintaro::host
