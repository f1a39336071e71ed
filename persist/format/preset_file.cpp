#include "persist/format/preset_file.h"

#include <vector>

#include "base/file_system.h"
#include "persist/format/preset_format.h"

namespace tintaro::format {

namespace {

std::string failure(const std::string &path, const base::files::Fault &fault) {
    return path + ": " + base::files::describe(fault);
}

} // namespace

bool readPresetFile(const std::string &path, SettingsData &out, std::string &error) {
    std::vector<uint8_t> bytes;
    base::files::Fault fault;
    if (!base::files::readWholeFile(path, maxPresetFileBytes, bytes, fault)) {
        error = failure(path, fault);
        return false;
    }
    std::string reason;
    if (!decodePreset(bytes, out, reason)) {
        error = path + ": " + reason;
        return false;
    }
    return true;
}

bool writePresetFile(const std::string &path, const SettingsData &settings, std::string &error) {
    if (settings.keys.empty() || settings.keys.size() > maxMorphKeys) {
        error = path + ": not written: " + std::to_string(settings.keys.size()) +
                " morph keys, 1.." + std::to_string(maxMorphKeys) + " needed";
        return false;
    }
    const std::vector<uint8_t> bytes = encodePreset(settings);
    base::files::Fault fault;
    if (!base::files::replaceFile(path, bytes, fault)) {
        error = failure(path, fault);
        return false;
    }
    return true;
}

} // namespace tintaro::format
