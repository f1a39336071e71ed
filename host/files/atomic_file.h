// Every file the host writes goes through writeFile, which replaces it by the
// one policy of base::files::replaceFile (base/file_system.h, the module's
// preset writer's too): links
// followed, devices and FIFOs written in place, folders and read-only files
// refused, mode and owner kept, a temporary renamed over the file and never
// left behind. On top of it the host refuses an empty name and gives failures
// as "cannot write 'PATH': REASON".
#pragma once

#include <csignal>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/file_system.h"
#include "host/errors/result.h"

namespace tintaro::host {

Result<void> writeFile(const std::string &path, std::span<const uint8_t> contents);
Result<void> writeFile(const std::string &path, std::string_view contents);
// With what the write asks beyond the policy (base/file_system.h): the kind of
// file a link must lead to, the flag that cancels a blocked write.
Result<void> writeFile(const std::string &path, std::span<const uint8_t> contents,
                       const base::files::WriteRule &rule);

// The kinds of file the host writes that a symbolic link may lead a write
// to only when the file there is already one: PNG pictures (frames, strips,
// comparisons) and presets. cancelled: as in WriteRule.
base::files::WriteRule pictureRule(const volatile std::sig_atomic_t *cancelled = nullptr);
base::files::WriteRule presetRule();

// Whether writeFile may put a file at path, as far as can be told without
// writing: a folder, a read-only file, an unwritable or missing folder are
// refused in writeFile's words, so that a command can say so before it does
// any work. The write can still fail later (a full disk, say).
// rule: as for writeFile.
Result<void> checkWritable(const std::string &path, const base::files::WriteRule &rule = {});

// Whether a symbolic link at path leads where rule lets writeFile write, in
// writeFile's words; a path that is no link passes.
Result<void> checkLink(const std::string &path, const base::files::WriteRule &rule);

// Removes the temporary file that a killed write of path left behind (see
// base::files::removeStaleTemporary); the removed file's name, or empty.
std::string removeStaleTemporary(const std::string &path);

// Makes a write past the file-size limit (ulimit -f) fail with EFBIG instead
// of killing the program, so the temporary file is removed and the reason given.
void ignoreFileSizeSignal();

} // namespace tintaro::host
