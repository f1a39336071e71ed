// Fuzz target: the scene reader on any text. It must refuse with one line
// naming the file, or give a scene within the documented limits; no input
// may crash it, exhaust memory or be read past its end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "host/scene/scene_parse.h"

using namespace tintaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::useHostServices();
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    // Presets are looked for in a folder that does not exist: no file is read.
    const auto scene = host::parseSceneText(text, "fuzz.json", "/nonexistent");
    if (!scene.ok()) {
        const std::string line = host::describe(scene.error());
        fuzz::require(line.rfind("fuzz.json: ", 0) == 0, "a refusal does not name the file");
        fuzz::require(line.find('\n') == std::string::npos, "a refusal is not one line");
        return 0;
    }
    fuzz::require(scene->maxDepth >= 0 && scene->maxDepth <= host::maxSceneDepth,
                  "depth beyond the limit");
    for (const host::Object &object : scene->objects)
        fuzz::require(object.surface >= 0 &&
                          static_cast<std::size_t>(object.surface) < scene->surfaces.size(),
                      "an object names no surface");
    return 0;
}
