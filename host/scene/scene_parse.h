// Scene files: JSON text to a Scene, with every shader turned into the
// module's data block. A refusal names the file, the place and the problem.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "host/errors/result.h"
#include "host/scene/scene.h"

namespace tintaro::host {

// The scene in text; a refusal names the file (name), the place (a JSON path)
// and the problem. Preset paths are resolved against folder.
Result<Scene> parseSceneText(std::string_view text, const std::string &name,
                             const std::filesystem::path &folder);

// Reads and parses the scene file at path, as parseSceneText.
Result<Scene> loadSceneFile(const std::filesystem::path &path);

} // namespace tintaro::host
