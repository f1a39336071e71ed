// Turns settings into the module's scene data block, the bytes its load
// operation reads, exactly as a scene written by the module would hold them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/settings_model.h"

namespace tintaro::host {

// The data block for settings. Each envelope is built with the host's
// envelope service (create, add key, envelope words) and saved by the
// service itself. Empty with error set when the service fails.
std::vector<uint8_t> settingsBlock(const SettingsData &settings, std::string &error);

} // namespace tintaro::host
