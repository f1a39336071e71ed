/*
 * Finds a shader object in a scene's JSON and puts an edited data block back into it.
 * shaderObjectsOf fixes the numbering, findShaderObject turns a surface name and an index into
 * pointers, and shaderFormOf picks the way back: storeShaderBlock for settings and block,
 * writeBlockAsPreset for a preset file. The pointers lead into the caller's JSON, so it must
 * outlive them and keep its structure while they are used.
 */
#include "host/scene/shader_write_back.h"

#include "host/scene/base64.h"
#include "host/scene/preset_io.h"
#include "host/scene/settings_json.h"
#include "host/scene/shader_block.h"

namespace tintaro::host {

std::vector<Json *> shaderObjectsOf(Json &surface) {
    std::vector<Json *> shaders;
    if (!surface.is_object()) return shaders;
    if (surface.contains("shader")) shaders.push_back(&surface["shader"]);
    if (surface.contains("shaders") && surface["shaders"].is_array())
        for (Json &shader : surface["shaders"])
            shaders.push_back(&shader);
    return shaders;
}

Result<ShaderObject> findShaderObject(Json &scene, const std::string &file,
                                      const std::string &surface, int index) {
    ShaderObject found;
    // The loop runs to the end, so of two surfaces with the same name the later one is taken.
    if (scene.is_object() && scene.contains("surfaces") && scene["surfaces"].is_array())
        for (Json &s : scene["surfaces"])
            if (s.is_object() && s.value("name", Json()) == surface) found.surface = &s;
    if (found.surface == nullptr)
        return Error{file, "", "no surface named " + quotedInput(surface)};
    const std::vector<Json *> shaders = shaderObjectsOf(*found.surface);
    // The sign is tested before the cast, as a negative index would turn into a huge one. With two
    // shaders, index 2 finds nothing and the error names shader 3.
    if (index >= 0 && index < static_cast<int>(shaders.size()))
        found.shader = shaders[static_cast<std::size_t>(index)];
    if (found.shader == nullptr)
        return Error{file, "",
                     "surface " + quotedInput(surface) + " has no shader " +
                         std::to_string(index + 1)};
    return found;
}

// The order of the tests decides for an object with both keys: preset wins over block.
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
    // Decoding comes before any change, so a block that cannot be read leaves the shader object as
    // it was.
    Result<SettingsData> settings = blockSettings(block);
    if (!settings) return settings.error();
    // If before cannot be read there is nothing to compare with, and the settings are written in
    // full.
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
