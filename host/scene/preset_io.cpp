/*
 * Carries settings between preset files and memory: reading fetches the bytes, decodes them and
 * then checks the result, while writing checks first and encodes after, so both directions apply
 * the same checkSettings rule.
 */
#include "host/scene/preset_io.h"

#include "host/files/atomic_file.h"
#include "host/files/input_file.h"
#include "host/scene/json_input.h"
#include "host/scene/settings_check.h"
#include "persist/format/preset_file.h"
#include "persist/format/preset_format.h"

namespace tintaro::host {

Result<SettingsData> readPreset(const std::string &path, FileIdentity *identity) {
    const Result<std::vector<uint8_t>> bytes =
        readInputFile(path, format::maxPresetFileBytes, identity);
    if (!bytes) return bytes.error();
    // Anything the decoder throws comes back as an Error naming path, like the refusal it reports
    // through fault.
    Result<SettingsData> settings = readGuarded<SettingsData>(path, [&]() -> Result<SettingsData> {
        SettingsData decoded;
        base::Fault fault;
        if (!format::decodePreset(*bytes, decoded, fault)) return errorOf(fault, path);
        return decoded;
    });
    if (!settings) return settings;
    if (Result<void> checked = checkSettings(*settings); !checked)
        return Error{path, "", checked.error().message};
    return settings;
}

Result<void> writePreset(const std::string &path, const SettingsData &settings) {
    // Checked before writeFile is called, so refused settings leave a file already at path
    // untouched.
    if (Result<void> checked = checkSettings(settings); !checked)
        return failure("not writing '" + path + "': " + checked.error().message);
    return writeFile(path, format::encodePreset(settings), presetRule());
}

} // namespace tintaro::host
