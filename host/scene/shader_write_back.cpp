#include "host/scene/shader_write_back.h"

#include "host/scene/base64.h"
#include "host/scene/preset_io.h"
#include "host/scene/settings_json.h"
#include "host/scene/shader_block.h"

namespace tintaro::host {

ShaderForm shaderFormOf(const Json &shader) {
    if (shader.is_object() && shader.contains("preset")) return ShaderForm::preset;
    if (shader.is_object() && shader.contains("block")) return ShaderForm::block;
    return ShaderForm::settings;
}

Result<void> storeShaderBlock(Json &shader, ShaderForm form, std::span<const uint8_t> before,
                              std::span<const uint8_t> block) {
    if (form == ShaderForm::block) {
        shader["block"] = encodeBase64(block);
        return {};
    }
    Result<SettingsData> settings = blockSettings(block);
    if (!settings) return settings.error();
    const Result<SettingsData> given = blockSettings(before);
    shader["settings"] =
        given ? settingsKeepingForm(shader.value("settings", Json::object()), *given, *settings)
              : settingsToJson(*settings);
    return {};
}

Result<void> writeBlockAsPreset(const std::string &path, std::span<const uint8_t> block) {
    Result<SettingsData> settings = blockSettings(block);
    if (!settings) return settings.error();
    return writePreset(path, *settings);
}

} // namespace tintaro::host
