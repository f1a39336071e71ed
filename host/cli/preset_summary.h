// A readable summary of a shader's settings, for `tintaro-host preset show`.
#pragma once

#include <string>

#include "core/settings_model.h"

namespace tintaro::host {

// Several lines: the overall settings, one line per channel, the morph
// envelope and the active points of each spectrum of each key.
std::string settingsSummary(const SettingsData &settings);

} // namespace tintaro::host
