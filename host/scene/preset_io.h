// Preset files as the host reads and writes them: only regular files are
// read (a FIFO would block), and every write goes through writeFile
// (host/files/atomic_file.h).
#pragma once

#include <string>

#include "core/settings_model.h"
#include "host/errors/result.h"

namespace tintaro::host {

// The preset at path, checked as checkSettings does; a refusal names the
// file and says what is wrong.
Result<SettingsData> readPreset(const std::string &path);

// Writes settings as a preset at path; refuses settings checkSettings refuses.
Result<void> writePreset(const std::string &path, const SettingsData &settings);

} // namespace tintaro::host
