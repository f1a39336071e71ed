// Writing base64, which only the tests need: the host reads blocks from scene
// files but never writes one.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tintaro::host::testing {

// bytes as standard padded base64, the form decodeBase64 reads.
std::string encodeBase64(std::span<const uint8_t> bytes);

} // namespace tintaro::host::testing
