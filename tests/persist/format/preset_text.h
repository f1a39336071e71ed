// The preset file calls with the text a user is shown on failure, as the
// panel reports it: "PATH: " and the fault (base::describe).
#pragma once

#include <string>

#include "base/fault.h"
#include "core/settings_model.h"
#include "persist/format/preset_file.h"

namespace tintaro::test {

inline bool writePresetText(const std::string &path, const SettingsData &settings,
                            std::string &error) {
    base::Fault fault;
    if (format::writePresetFile(path, settings, fault)) return true;
    error = base::describe(path, fault);
    return false;
}

inline bool readPresetText(const std::string &path, SettingsData &out, std::string &error) {
    base::Fault fault;
    if (format::readPresetFile(path, out, fault)) return true;
    error = base::describe(path, fault);
    return false;
}

} // namespace tintaro::test
