// Scene files: JSON text to a Scene, with every shader turned into the
// module's data block. A refusal names the file, the place and the problem.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/renderer/json_input.h"
#include "host/renderer/scene.h"

namespace tintaro::host {

// The scene in root. Preset paths are resolved against folder. Throws
// InputError.
Scene parseScene(const JsonAt &root, const std::filesystem::path &folder);

// The scene in text, or nullopt with error "NAME: PLACE: PROBLEM". name is
// the file name shown in the message.
std::optional<Scene> parseSceneText(std::string_view text, const std::string &name,
                                    const std::filesystem::path &folder, std::string &error);

// Reads and parses the scene file at path, as parseSceneText.
std::optional<Scene> loadSceneFile(const std::filesystem::path &path, std::string &error);

} // namespace tintaro::host
