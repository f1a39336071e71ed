// Reading outside files whole. Only regular files are read: a FIFO or a
// device would block or never end, so it is refused before anything is read
// from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/errors/result.h"

namespace tintaro::host {

// The bytes of the regular file at path, at most maxBytes; else an Error for
// the path whose message gives the reason ("not a regular file", the
// system's reason, or the size limit).
Result<std::vector<uint8_t>> readInputFile(const std::string &path, std::uintmax_t maxBytes);

} // namespace tintaro::host
