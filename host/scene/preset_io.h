// Preset files as the host reads and writes them: the bytes are read by the
// host's rules for outside files (host/files/input_file.h: regular files only,
// as a FIFO would block, and a size limit) and decoded by the codec's one
// preset reader; every write goes through writeFile (host/files/atomic_file.h).
#pragma once

#include <string>

#include "core/settings_model.h"
#include "host/errors/result.h"
#include "host/files/input_file.h"

namespace tintaro::host {

// The preset at path, checked as checkSettings does; a refusal names the
// file and says what is wrong. identity, when given, is set to the file read.
Result<SettingsData> readPreset(const std::string &path, FileIdentity *identity = nullptr);

// Writes settings as a preset at path; refuses settings checkSettings refuses.
Result<void> writePreset(const std::string &path, const SettingsData &settings);

} // namespace tintaro::host
