// A readable summary of a shader's settings, for `tintaro-host preset show`.
#pragma once

#include <string>

#include "persist/settings_data.h"

namespace tintaro::host {

// Several lines: the overall settings, one line per channel, the morph
// envelope and the active points of each spectrum of each key.
std::string settingsSummary(const format::SettingsData &settings);

} // namespace tintaro::host
