// Reading and writing standard base64 (RFC 4648 alphabet, '=' padding), the form of data
// blocks kept in scene files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tintaro::host {

// The bytes of text, or nullopt when text is not canonical padded base64.
// Whitespace (spaces, tabs, line breaks) between characters is skipped.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text);

// The canonical padded base64 of bytes, on one line.
std::string encodeBase64(std::span<const uint8_t> bytes);

} // namespace tintaro::host
