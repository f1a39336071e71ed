// Preset files on disk: whole-file reads and replace-by-rename writes.
#pragma once

#include <cstddef>
#include <string>

#include "core/settings_model.h"

namespace tintaro::format {

// Larger files are refused unread: no real preset comes near this.
inline constexpr std::size_t maxPresetFileBytes = std::size_t{64} << 20;

// Reads and parses the preset at path (see decodePreset). false with error
// naming the file and the fault, out untouched, when it cannot be read or is refused.
bool readPresetFile(const std::string &path, SettingsData &out, std::string &error);

// Writes settings as a preset at path: into a new temporary file beside it,
// then renamed over path, so an existing file is either replaced whole or
// left as it was. The file keeps its identity: an existing file's permission
// bits carry over, and when path is a symbolic link (or a chain of them) the
// file it points at is replaced in its own folder and the link stays. Where
// the folder does not let a file be made or replaced but the file itself is
// writable, the file is rewritten in place instead (its old contents are put
// back if that fails). Settings with no key or more than 1024 are refused.
// false with error set on any failure, and then no temporary file is left.
bool writePresetFile(const std::string &path, const SettingsData &settings, std::string &error);

} // namespace tintaro::format
