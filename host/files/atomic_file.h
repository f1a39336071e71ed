// Every file the host writes goes through writeFile, so that no write leaves
// a half-written file or replaces something that is not a file:
// - a target that exists and is not a regular file (a device, a FIFO) is
//   written directly, never replaced (render -o /dev/null);
// - a symlink is followed and the file it leads to is replaced in its own
//   folder, so the link stays;
// - a replaced file keeps its permission bits; a new one gets 0666 less the umask;
// - a read-only target is refused;
// - the new contents go to a temporary file of a unique name (O_EXCL) beside
//   the target, renamed over it once complete; on any failure it is removed
//   and the target is as it was.
// Failures name the path and the system's reason.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/errors/result.h"

namespace tintaro::host {

Result<void> writeFile(const std::string &path, std::span<const uint8_t> contents);
Result<void> writeFile(const std::string &path, std::string_view contents);

// Makes a write past the file-size limit (ulimit -f) fail with EFBIG instead
// of killing the program, so the temporary file is removed and the reason given.
void ignoreFileSizeSignal();

} // namespace tintaro::host
