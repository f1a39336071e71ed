// Preset files on disk: whole-file reads and atomic replacement.
#pragma once

#include <cstddef>
#include <string>

#include "base/fault.h"
#include "core/settings_model.h"

namespace tintaro::format {

// Larger files are refused unread: no real preset comes near this.
inline constexpr std::size_t maxPresetFileBytes = std::size_t{64} << 20;

// Reads and parses the preset at path (see decodePreset). false with fault
// set, out untouched, when it cannot be read or is refused; a user is shown
// base::describe(path, fault).
bool readPresetFile(const std::string &path, SettingsData &out, base::Fault &fault);

// Writes settings as a preset at path, replacing what is there by the one
// policy of base::files::replaceFile (base/file_system.h): atomically,
// links followed, mode and owner kept, devices and FIFOs written in place,
// folders and read-only files refused. Settings with no key or more than
// 1024 are refused. false with fault set on any failure, and then no
// temporary file is left.
bool writePresetFile(const std::string &path, const SettingsData &settings, base::Fault &fault);

} // namespace tintaro::format
