// Every file the host writes goes through writeFile, which replaces it by the
// one policy of base::files::replaceFile (base/file_system.h, the module's
// preset writer's too): links
// followed, devices and FIFOs written in place, folders and read-only files
// refused, mode and owner kept, a temporary renamed over the file and never
// left behind. On top of it the host refuses an empty name and gives failures
// as "cannot write 'PATH': REASON".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/errors/result.h"

namespace tintaro::host {

Result<void> writeFile(const std::string &path, std::span<const uint8_t> contents);
Result<void> writeFile(const std::string &path, std::string_view contents);

// Whether writeFile may put a file at path, as far as can be told without
// writing: a folder, a read-only file, an unwritable or missing folder are
// refused in writeFile's words, so that a command can say so before it does
// any work. The write can still fail later (a full disk, say).
Result<void> checkWritable(const std::string &path);

// Makes a write past the file-size limit (ulimit -f) fail with EFBIG instead
// of killing the program, so the temporary file is removed and the reason given.
void ignoreFileSizeSignal();

} // namespace tintaro::host
