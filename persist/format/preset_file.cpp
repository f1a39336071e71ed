/*
 * Joins the preset format to whole-file access: reading loads the bytes and then decodes them,
 * writing encodes the settings and then replaces the file.
 */
#include "persist/format/preset_file.h"

#include <vector>

#include "base/file_system.h"
#include "persist/format/preset_format.h"

namespace tintaro::format {

bool readPresetFile(const std::string &path, SettingsData &out, base::Fault &fault) {
    std::vector<uint8_t> bytes;
    return base::files::readWholeFile(path, maxPresetFileBytes, bytes, fault) &&
           decodePreset(bytes, out, fault);
}

bool writePresetFile(const std::string &path, const SettingsData &settings, base::Fault &fault) {
    // Checked before the file is touched, so a refused save leaves the existing preset as it was.
    if (settings.keys.empty() || settings.keys.size() > maxMorphKeys) {
        fault = base::refusal("not written: " + std::to_string(settings.keys.size()) +
                              " morph keys, 1.." + std::to_string(maxMorphKeys) + " needed");
        return false;
    }
    return base::files::replaceFile(path, encodePreset(settings), fault);
}

} // namespace tintaro::format
