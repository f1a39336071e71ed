// Checks a scene's hand-supplied data block before the module sees it: the
// settings part with the format codec, each present envelope with the
// envelope service's own reader. The module's load never reports damage, so
// without this a broken block would render as the default shader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "host/errors/result.h"

namespace tintaro::host {

// The number of bytes a sound reader takes from block, or an error naming the
// byte offset and the problem. Bytes after the last envelope entry are not an
// error here; the render warns when the module leaves them unread.
Result<std::size_t> checkBlock(std::span<const uint8_t> block);

} // namespace tintaro::host
