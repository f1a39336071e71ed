// The scene a studio edits: the file's JSON as read, the parsed scene the
// renderer draws (with each shader's current block), and per shader the
// form its settings came in and the block the file holds, so that saving
// writes back only what changed, in that form.
//
// Parsing and saving use envelopes of their own, not the host the module is
// bound to, so they may run while the module renders on another thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/errors/result.h"
#include "host/files/input_file.h"
#include "host/scene/json_input.h"
#include "host/scene/scene.h"
#include "host/scene/shader_write_back.h"

namespace tintaro::host::studio {

struct ShaderEntry {
    ShaderForm form = ShaderForm::settings;
    std::string preset;         // the preset file as the scene names it (preset form)
    std::string presetPath;     // that file, found from the scene's folder
    std::vector<uint8_t> saved; // the block the file holds: as read, or as last saved
    FileIdentity presetRead;    // the preset file as read or last written
};

struct SurfaceEntry {
    std::string name;
    std::vector<ShaderEntry> shaders;
};

class StudioModel { // NOLINT(bugprone-exception-escape): its implicit members copy JSON
  public:
    // Reads and parses the scene file at path (the scene reader's refusals).
    static Result<StudioModel> open(const std::string &path);

    const std::string &path() const { return path_; }
    // The scene with every shader's current block.
    const Scene &scene() const { return scene_; }
    const std::vector<SurfaceEntry> &surfaces() const { return surfaces_; }
    // Whether a shader's current block differs from the one its file holds.
    bool modified() const;
    const std::vector<uint8_t> &block(int surface, int shader) const;
    // The other shaders that name the same preset file as surface's shader
    // (one settings object with it), as (surface, shader) pairs in list order.
    std::vector<std::pair<int, int>> sharers(int surface, int shader) const;

    // The scene as it is in memory, for a panel to edit: every shader as its
    // current data block, so that no preset file is touched; surfaceName
    // receives the name the panel finds surface by.
    std::string editableText(int surface, std::string &surfaceName) const;
    // Takes block, the settings a panel handed back, as surface's shader's
    // current block (setBlock); whether it changed. A block the host's block
    // check refuses leaves the model as it was.
    Result<bool> takeBlock(int surface, int shader, const std::vector<uint8_t> &block);
    // Sets the current block of surface's shader, and of every shader naming
    // the same preset file, since they share it.
    void setBlock(int surface, int shader, const std::vector<uint8_t> &block);

    // Writes the changed shaders back in their forms: preset files through
    // the preset writer, the scene file through the host's file writer. A
    // file that changed since it was read (by a panel, say) is not written
    // over: the save stops there, and the edits stay in the model.
    Result<void> save();

  private:
    std::vector<Json *> shaderObjects(std::size_t surface);

    std::string path_;
    Json json_;
    Scene scene_;
    std::vector<SurfaceEntry> surfaces_;
    FileIdentity read_;
};

} // namespace tintaro::host::studio
