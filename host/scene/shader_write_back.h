// An edited shader's data block put back in the form its settings came in:
// readable settings in the scene, a data block in the scene, or the preset
// file the scene names. The panel, the studio and the gradient command find
// and write back a scene's shader this way.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/errors/result.h"
#include "host/scene/json_input.h"

namespace tintaro::host {

enum class ShaderForm { settings, block, preset };

// A shader object in a scene's JSON, and the surface object holding it.
struct ShaderObject {
    Json *surface = nullptr;
    Json *shader = nullptr;
};
// The shader objects of a surface's JSON in the order the scene reader
// numbers them: "shader" first, then each of "shaders".
std::vector<Json *> shaderObjectsOf(Json &surface);
// Shader number index (from 0) of the surface named surface, or an error
// naming file: "no surface named 'S'", "surface 'S' has no shader N" (N from 1).
Result<ShaderObject> findShaderObject(Json &scene, const std::string &file,
                                      const std::string &surface, int index);

// The form of a scene's shader object: preset when it names a preset file,
// block when it holds a data block, else settings.
ShaderForm shaderFormOf(const Json &shader);

// Puts block into the shader object in form (settings or block). Settings
// keep their form: only the fields that differ from before (the block the
// object gave) are written, so compact settings stay compact. An error when
// block cannot be read as settings.
Result<void> storeShaderBlock(Json &shader, ShaderForm form, std::span<const uint8_t> before,
                              std::span<const uint8_t> block);

// Writes block as the preset file at path, through the host's file writer.
Result<void> writeBlockAsPreset(const std::string &path, std::span<const uint8_t> block);

} // namespace tintaro::host
