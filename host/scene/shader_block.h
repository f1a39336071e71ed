// Turns settings into the module's scene data block, the bytes its load
// operation reads, exactly as a scene written by the module would hold them.
#pragma once

#include <cstdint>
#include <vector>

#include "host/errors/result.h"
#include "core/settings_model.h"

namespace tintaro::host {

// The data block for settings. Each envelope is built with the host's
// envelope service (create, add key, envelope words) and saved by the
// service itself. An error when the service fails.
Result<std::vector<uint8_t>> settingsBlock(const SettingsData &settings);

} // namespace tintaro::host
