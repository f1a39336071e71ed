// SHA-256 (FIPS 180-4), for the digests a job's manifest records of each
// frame. Written here rather than linked: no library the host links has it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tintaro::host {

class Sha256 {
  public:
    Sha256();
    // Adds bytes to the message; may be called any number of times.
    void update(std::span<const uint8_t> bytes);
    // The digest of everything added, as 64 lowercase hex digits. Ends the message.
    std::string hexDigest();

  private:
    void block(const uint8_t *data);

    std::array<uint32_t, 8> state_{};
    std::array<uint8_t, 64> pending_{};
    std::size_t pendingSize_ = 0;
    uint64_t length_ = 0; // bytes added
};

// The digest of bytes, as 64 lowercase hex digits.
std::string sha256Hex(std::span<const uint8_t> bytes);

} // namespace tintaro::host
