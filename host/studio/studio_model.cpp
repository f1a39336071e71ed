/*
 * Holds an opened scene twice, as parsed blocks that edits change and as the JSON tree it was read
 * from, and writes the edits back. Each shader also keeps the block last read or written, and
 * comparing the two tells what is unsaved. open pairs each block with its JSON object by position,
 * and the other methods rely on that pairing. An edit comes in through takeBlock, which checks it
 * and passes it to setBlock; save then writes changed presets to their own files and the other
 * changes into the scene file, after checking that the files are as they were read.
 */
#include "host/studio/studio_model.h"

#include <algorithm>
#include <filesystem>

#include "host/files/atomic_file.h"
#include "host/scene/base64.h"
#include "host/scene/block_check.h"
#include "host/scene/json_text.h"
#include "host/scene/scene_parse.h"
#include "host/scene/text_file.h"
#include "persist/format/preset_file.h"

namespace tintaro::host::studio {
namespace {

namespace fs = std::filesystem;

// Compares the paths as text first, so "a/../b" matches "b" even when no such file exists, then
// asks the file system, which also finds links to one file. The error_code form does not throw for
// a missing file but gives false. A shader that is not a preset matches nothing, not even itself.
bool samePreset(const ShaderEntry &a, const ShaderEntry &b) {
    if (a.form != ShaderForm::preset || b.form != ShaderForm::preset) return false;
    const fs::path pa = fs::path(a.presetPath).lexically_normal();
    const fs::path pb = fs::path(b.presetPath).lexically_normal();
    std::error_code error;
    return pa == pb || fs::equivalent(pa, pb, error);
}

// A file changed since it was read is left alone, and the edits with it.
Error notWrittenOver(const Error &changed) {
    return Error{changed.file, "",
                 changed.message + "; not written over (the edits are kept here)"};
}

} // namespace

Result<StudioModel> StudioModel::open(const std::string &path) {
    StudioModel model;
    model.path_ = path;
    // The identity kept in read_ comes from the same read as the bytes; save compares the file
    // with it before writing.
    const Result<std::vector<uint8_t>> bytes = readInputFile(path, maxTextFileBytes, &model.read_);
    if (!bytes) return bytes.error();
    const std::string text(bytes->begin(), bytes->end());
    const fs::path folder = fs::path(path).parent_path();
    Result<Scene> scene = parseSceneText(text, path, folder);
    if (!scene) return scene.error();
    model.scene_ = std::move(scene).value();
    model.json_ = parseJsonText(text); // parsed once already: it reads
    for (std::size_t s = 0; s < model.scene_.surfaces.size(); ++s) {
        const Surface &surface = model.scene_.surfaces[s];
        SurfaceEntry entry;
        entry.name = surface.name;
        const std::vector<Json *> objects = model.shaderObjects(s);
        for (std::size_t n = 0; n < surface.shaderBlocks.size() && n < objects.size(); ++n) {
            ShaderEntry shader;
            shader.form = shaderFormOf(*objects[n]);
            if (shader.form == ShaderForm::preset) {
                shader.preset = (*objects[n])["preset"].get<std::string>();
                // A relative preset path counts from the scene's folder; an absolute one replaces
                // the folder, as operator/ of paths does.
                shader.presetPath = (folder / shader.preset).string();
                // Read once more for its identity: the scene reader does not keep one.
                if (const Result<std::vector<uint8_t>> preset = readInputFile(
                        shader.presetPath, format::maxPresetFileBytes, &shader.presetRead);
                    !preset)
                    return preset.error();
            }
            shader.saved = surface.shaderBlocks[n];
            entry.shaders.push_back(std::move(shader));
        }
        // The loop above stops at the shorter of the two lists. A difference in length means that
        // positions no longer match, and an edit could then be saved into another shader's object,
        // so opening fails.
        if (entry.shaders.size() != surface.shaderBlocks.size())
            return Error{path, "",
                         "the shaders of surface '" + surface.name + "' could not be told apart"};
        model.surfaces_.push_back(std::move(entry));
    }
    return model;
}

// The pointers lead into json_ itself and last only as long as its tree is left in place. Empty
// when the scene has no such surface.
std::vector<Json *> StudioModel::shaderObjects(std::size_t surface) {
    if (!json_.contains("surfaces") || surface >= json_["surfaces"].size()) return {};
    return shaderObjectsOf(json_["surfaces"][surface]);
}

// Compares contents rather than keeping a flag, so an edit that is taken back by hand counts as
// unmodified again.
bool StudioModel::modified() const {
    for (std::size_t s = 0; s < surfaces_.size(); ++s)
        for (std::size_t n = 0; n < surfaces_[s].shaders.size(); ++n)
            if (scene_.surfaces[s].shaderBlocks[n] != surfaces_[s].shaders[n].saved) return true;
    return false;
}

const std::vector<uint8_t> &StudioModel::block(int surface, int shader) const {
    return scene_.surfaces[static_cast<std::size_t>(surface)]
        .shaderBlocks[static_cast<std::size_t>(shader)];
}

std::vector<std::pair<int, int>> StudioModel::sharers(int surface, int shader) const {
    const ShaderEntry &one =
        surfaces_[static_cast<std::size_t>(surface)].shaders[static_cast<std::size_t>(shader)];
    std::vector<std::pair<int, int>> found;
    for (std::size_t t = 0; t < surfaces_.size(); ++t)
        for (std::size_t m = 0; m < surfaces_[t].shaders.size(); ++m)
            if ((static_cast<int>(t) != surface || static_cast<int>(m) != shader) &&
                samePreset(surfaces_[t].shaders[m], one))
                found.emplace_back(static_cast<int>(t), static_cast<int>(m));
    return found;
}

std::string StudioModel::editableText(int surface, std::string &surfaceName) const {
    Json copy = json_;
    Json &list = copy["surfaces"];
    // Every shader, presets included, is replaced by its current block, so the text carries
    // unsaved edits and the panel needs no preset file to see them. This works on a copy: json_
    // keeps the forms that save must write. The index n fits both lists because open checked their
    // lengths.
    for (std::size_t s = 0; s < scene_.surfaces.size(); ++s) {
        const std::vector<Json *> objects = shaderObjectsOf(list[s]);
        for (std::size_t n = 0; n < objects.size(); ++n)
            *objects[n] =
                Json::object({{"block", encodeBase64(scene_.surfaces[s].shaderBlocks[n])}});
    }
    // Names are unique and never empty (the scene reader's rule): the panel finds it by name.
    const std::string name = surfaces_[static_cast<std::size_t>(surface)].name;
    surfaceName = name;
    return readableJson(copy);
}

// The block comes from another process, so it is checked before the model is touched. False means
// it equals the current one and nothing was changed.
Result<bool> StudioModel::takeBlock(int surface, int shader, const std::vector<uint8_t> &block) {
    if (const Result<std::size_t> sound = checkBlock(block); !sound)
        return failure("the panel handed back settings that cannot be read: " +
                       sound.error().message);
    if (block == this->block(surface, shader)) return false;
    setBlock(surface, shader, block);
    return true;
}

void StudioModel::setBlock(int surface, int shader, const std::vector<uint8_t> &block) {
    const auto s = static_cast<std::size_t>(surface);
    const auto n = static_cast<std::size_t>(shader);
    // Set directly as well as in the loop below, which reaches only presets: a shader of another
    // form has no match there.
    scene_.surfaces[s].shaderBlocks[n] = block;
    const ShaderEntry &edited = surfaces_[s].shaders[n];
    // Shaders naming one preset file must hold the same block at all times, as save writes the
    // file once, from the first changed one it meets.
    for (std::size_t t = 0; t < surfaces_.size(); ++t)
        for (std::size_t m = 0; m < surfaces_[t].shaders.size(); ++m)
            if (samePreset(surfaces_[t].shaders[m], edited))
                scene_.surfaces[t].shaderBlocks[m] = block;
}

Result<void> StudioModel::save() {
    const auto changed = [&](std::size_t s, std::size_t n) {
        return scene_.surfaces[s].shaderBlocks[n] != surfaces_[s].shaders[n].saved;
    };
    bool sceneChanged = false;
    for (std::size_t s = 0; s < surfaces_.size(); ++s)
        for (std::size_t n = 0; n < surfaces_[s].shaders.size(); ++n)
            if (changed(s, n) && surfaces_[s].shaders[n].form != ShaderForm::preset)
                sceneChanged = true;
    // Checked before any preset is written, so that a scene file changed by someone else stops the
    // save while all files are still untouched.
    if (sceneChanged)
        if (const Result<void> same = unchangedSince(path_, read_, maxTextFileBytes); !same)
            return notWrittenOver(same.error());

    for (std::size_t s = 0; s < surfaces_.size(); ++s)
        for (std::size_t n = 0; n < surfaces_[s].shaders.size(); ++n) {
            ShaderEntry &shader = surfaces_[s].shaders[n];
            if (!changed(s, n) || shader.form != ShaderForm::preset) continue;
            const std::vector<uint8_t> &block = scene_.surfaces[s].shaderBlocks[n];
            if (const Result<void> same = unchangedSince(shader.presetPath, shader.presetRead,
                                                         format::maxPresetFileBytes);
                !same)
                return notWrittenOver(same.error());
            if (Result<void> written = writeBlockAsPreset(shader.presetPath, block); !written)
                return written;
            // The write gave the file a new identity. Without taking it up here, the next save
            // would take this one's own write for a foreign change and refuse.
            FileIdentity now;
            if (const Result<std::vector<uint8_t>> reread =
                    readInputFile(shader.presetPath, format::maxPresetFileBytes, &now);
                !reread)
                return reread.error();
            // Every shader naming the file now has what it holds.
            for (std::size_t t = 0; t < surfaces_.size(); ++t)
                for (std::size_t m = 0; m < surfaces_[t].shaders.size(); ++m)
                    if (samePreset(surfaces_[t].shaders[m], shader)) {
                        // Besides being true, this makes changed false for the sharers still to
                        // come, so the file is written once. If a later preset fails, the ones
                        // already written are not written again by the next save.
                        surfaces_[t].shaders[m].saved = scene_.surfaces[t].shaderBlocks[m];
                        surfaces_[t].shaders[m].presetRead = now;
                    }
        }
    if (!sceneChanged) return {};

    // The edits go into a copy, and json_ takes it over only after the file is written. On an
    // error before that, json_ and the saved blocks stay as they were, and the scene's edits still
    // count as unsaved.
    Json copy = json_;
    for (std::size_t s = 0; s < surfaces_.size(); ++s) {
        const std::vector<Json *> objects = shaderObjectsOf(copy["surfaces"][s]);
        for (std::size_t n = 0; n < surfaces_[s].shaders.size(); ++n) {
            const ShaderEntry &shader = surfaces_[s].shaders[n];
            if (!changed(s, n) || shader.form == ShaderForm::preset) continue;
            if (Result<void> stored = storeShaderBlock(*objects[n], shader.form, shader.saved,
                                                       scene_.surfaces[s].shaderBlocks[n]);
                !stored)
                return stored;
        }
    }
    if (Result<void> written = writeFile(path_, readableJson(copy)); !written) return written;
    json_ = std::move(copy);
    // For presets this changes nothing, as the loop above has already brought their saved blocks
    // up to date.
    for (std::size_t s = 0; s < surfaces_.size(); ++s)
        for (std::size_t n = 0; n < surfaces_[s].shaders.size(); ++n)
            surfaces_[s].shaders[n].saved = scene_.surfaces[s].shaderBlocks[n];
    // What was written is what a later save must find there.
    if (const Result<std::vector<uint8_t>> reread = readInputFile(path_, maxTextFileBytes, &read_);
        !reread)
        return reread.error();
    return {};
}

} // namespace tintaro::host::studio
