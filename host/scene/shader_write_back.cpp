/*
 * Finds a shader object in a scene's JSON and puts an edited data block back into it.
 * findShaderObject picks the surface by name and the shader by its position in the list from
 * shaderObjectsOf; the pointers it returns lead into the caller's scene, so they hold only while
 * those JSON elements stay in place. The form then decides the way back: storeShaderBlock changes
 * the scene's JSON for settings and blocks, and writeBlockAsPreset writes a file instead.
 */
#include "host/scene/shader_write_back.h"

#include <algorithm>

#include "host/scene/base64.h"
#include "host/scene/preset_io.h"
#include "host/scene/settings_json.h"
#include "host/scene/shader_block.h"

namespace tintaro::host {

std::vector<Json *> shaderObjectsOf(Json &surface) {
    std::vector<Json *> shaders;
    if (!surface.is_object()) return shaders;
    // contains is asked first because operator[] on a non-const object would add the missing
    // member to the scene.
    if (surface.contains("shader")) shaders.push_back(&surface["shader"]);
    if (surface.contains("shaders") && surface["shaders"].is_array())
        for (Json &shader : surface["shaders"])
            shaders.push_back(&shader);
    return shaders;
}

namespace {

// Edits (insert, delete, replace) between a and b, letters compared without case.
std::size_t editDistance(const std::string &a, const std::string &b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    // One row of the distance table is enough: before pass i, row[j] holds the distance from the
    // first i - 1 letters of a to the first j letters of b.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // The previous row's entry at j - 1, kept aside because row[j - 1] has already been
        // overwritten when row[j] is worked out.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                               diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// The surface name nearest to name, when it is near enough to be a slip
// (at most a third of its letters off, or the same but for case).
std::string nearestSurface(Json &scene, const std::string &name) {
    if (name.size() > 256 || !scene.is_object() || !scene.contains("surfaces") ||
        !scene["surfaces"].is_array())
        return "";
    std::string best;
    // One more than the edits allowed, since only a smaller distance wins: 7 letters give 3, so up
    // to 2 edits pass; 2 letters give 1, so only a difference in case passes.
    std::size_t bestDistance = name.size() / 3 + 1;
    for (const Json &s : scene["surfaces"]) {
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) continue;
        const std::string candidate = s["name"].get<std::string>();
        if (candidate.size() > 256) continue;
        const std::size_t d = editDistance(name, candidate);
        if (d < bestDistance) best = candidate, bestDistance = d;
    }
    return best;
}

} // namespace

Result<ShaderObject> findShaderObject(Json &scene, const std::string &file,
                                      const std::string &surface, int index) {
    ShaderObject found;
    // A surface without a name yields null here, which equals no string. When several surfaces
    // share the name, the last one is taken.
    if (scene.is_object() && scene.contains("surfaces") && scene["surfaces"].is_array())
        for (Json &s : scene["surfaces"])
            if (s.is_object() && s.value("name", Json()) == surface) found.surface = &s;
    if (found.surface == nullptr) {
        const std::string near = nearestSurface(scene, surface);
        return Error{file, "",
                     "no surface named " + quotedInput(surface) +
                         (near.empty() ? "" : "; did you mean " + quotedInput(near) + "?")};
    }
    const std::vector<Json *> shaders = shaderObjectsOf(*found.surface);
    if (index >= 0 && index < static_cast<int>(shaders.size()))
        found.shader = shaders[static_cast<std::size_t>(index)];
    if (found.shader == nullptr)
        return Error{file, "",
                     "surface " + quotedInput(surface) + " has no shader " +
                         std::to_string(index + 1)};
    return found;
}

ShaderForm shaderFormOf(const Json &shader) {
    // The order of the tests ranks the forms: an object with both a preset and a block counts as
    // preset, and one with neither, or no object at all, as settings.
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
    // Returns before shader is touched, so a block that cannot be read leaves the scene's settings
    // as they were.
    if (!settings) return settings.error();
    // If the earlier block does not read, there is nothing to compare with and every field is
    // written. A shader without settings is compared as an empty object, so unchanged defaults
    // stay left out.
    const Result<SettingsData> given = blockSettings(before);
    shader["settings"] =
        given ? settingsKeepingForm(shader.value("settings", Json::object()), *given, *settings)
              : settingsToJson(*settings);
    return {};
}

Result<void> writeBlockAsPreset(const std::string &path, std::span<const uint8_t> block) {
    // Decoded first, so an unreadable block is refused before writePreset is called.
    Result<SettingsData> settings = blockSettings(block);
    if (!settings) return settings.error();
    return writePreset(path, *settings);
}

} // namespace tintaro::host
