// Reading standard base64 (RFC 4648 alphabet, '=' padding), the form of data
// blocks kept in scene files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tintaro::host {

// The bytes of text, or nullopt when text is not canonical padded base64.
// Whitespace (spaces, tabs, line breaks) between characters is skipped.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text);

} // namespace tintaro::host
