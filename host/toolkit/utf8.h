// Text that may not be UTF-8 (file names are bytes), made safe to draw.
#pragma once

#include <string>
#include <string_view>

namespace tintaro::host::toolkit {

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF).
bool isUtf8(std::string_view text);
// Each byte that does not belong to a well-formed sequence becomes U+FFFD.
std::string replacedUtf8(std::string_view text);
// The same bytes, and control characters, shown as \xNN: a name a user can
// tell from its neighbours.
std::string escapedUtf8(std::string_view text);

} // namespace tintaro::host::toolkit
