// tintaro-host panel: opens the module's settings panel on one shader of a
// scene, or on a preset file, and writes the settings back on OK in the
// form they were given.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/arguments.h"
#include "host/cli/commands.h"
#include "host/cli/default_module.h"
#include "host/cli/render_options.h"
#include "host/files/atomic_file.h"
#include "host/files/input_file.h"
#include "host/image/png_name.h"
#include "host/loader/shader_server.h"
#include "host/preview/live_session.h"
#include "host/preview/preview_scene.h"
#include "host/preview/worker.h"
#include "host/scene/base64.h"
#include "host/scene/json_text.h"
#include "host/scene/preset_io.h"
#include "host/scene/scene_parse.h"
#include "host/scene/settings_json.h"
#include "host/scene/shader_block.h"
#include "host/scene/shader_write_back.h"
#include "host/scene/text_file.h"
#include "host/services/host_services.h"
#include "host/services/memory_state.h"
#include "host/studio/panel_exchange.h"
#include "host/toolkit/toolkit.h"
#include "persist/format/preset_file.h"

namespace tintaro::host {
namespace {

namespace fs = std::filesystem;

constexpr const char *panelUsage =
    "usage: tintaro-host panel SCENE.json --surface NAME [--shader N] [options]\n"
    "       tintaro-host panel PRESET.tnx [options]\n"
    "\n"
    "Opens the shader's settings panel on one shader of a scene, or on a preset\n"
    "file. On OK the settings are written back in the form the scene gave them\n"
    "(readable settings, a data block, or the preset file it names); on Cancel\n"
    "nothing is written. The panel opens in a window; without a display, give\n"
    "--script.\n"
    "\n"
    "The file written back must be writable when the panel opens, and must be\n"
    "as it was read when OK is given: a file changed or deleted meanwhile (by\n"
    "another panel, say) is not written over, and the edited settings go to a\n"
    "recovery file beside it (NAME.recovered.EXT) instead.\n"
    "\n"
    "Options:\n"
    "  --surface NAME     the surface whose shader is edited (scenes)\n"
    "  --shader N         which of the surface's shaders, counted from 1 (default 1),\n"
    "                     as the window's title and every message count them\n"
    "  --script FILE      run the steps of FILE instead of a window (below)\n"
    "  --snapshot OUT.png save a picture of the panel as it closes\n"
    "  --scale 1|2        draw the window at 1x or 2x (default: 2x when the whole\n"
    "                     window, preview included, fits the screen's work area;\n"
    "                     the window can be resized)\n"
    "  --render OUT.png   after OK, render the scene to OUT.png (scenes)\n"
    "  --preview WHAT     beside the panel, a 320x240 render of what it edits,\n"
    "                     redrawn after every edit (a quarter-size picture first):\n"
    "                     scene (from the scene's camera; the default for scenes),\n"
    "                     ramp (the whole spectrum: a tile whose source values\n"
    "                     run 0..255 from left to right, a sphere beside it; the\n"
    "                     default for presets), sphere or plane (the surface\n"
    "                     alone, lit like the demo), or none. On in a\n"
    "                     window; with --script only when --preview or\n"
    "                     --preview-out is given\n"
    "  --frame F          the frame the preview renders (default 0, the first)\n"
    "  --preview-out DIR  write each whole preview picture into the folder DIR as\n"
    "                     preview-0001.png, preview-0002.png, ...; the last one\n"
    "                     shows the state OK committed\n"
    "  --module PATH      the shader module to load (default: as info --help says)\n"
    "  -h, --help         this text\n"
    "\n"
    "In the window, closing it after an edit asks \"Discard changes?\", and the\n"
    "shader's messages (a failed Save, a file that is not a preset) show in a box\n"
    "over the panel. Disable lasts for the session only and is never saved.\n"
    "Ctrl+Z undoes the last edit (a click, a drag, a key, or text typed with the\n"
    "key or click that commits it), Ctrl+Shift+Z redoes it; dialogs included.\n"
    "\n"
    "Scripts: one step a line; blank lines and lines starting with # are skipped.\n"
    "  click TARGET          press and release the left button\n"
    "  doubleclick TARGET    two clicks, the second a double click\n"
    "  drag TARGET by DX DY  press at TARGET, move by DX, DY pixels, release\n"
    "  drag X1 Y1 X2 Y2      the same from one point to another\n"
    "  type TEXT             type into the field being edited (\"quoted\" or the\n"
    "                        rest of the line); the first key replaces the text\n"
    "  key NAME              enter, escape, tab, backtab, backspace, delete, left,\n"
    "                        right, up, down, home, end or selectall (the next key\n"
    "                        replaces the whole text again; Ctrl+A in the window)\n"
    "  wheel TARGET N        turn the wheel N notches there (up: positive)\n"
    "  snapshot OUT.png      save the panel as it is now\n"
    "  ok, cancel            close what is on top with OK or Cancel\n"
    "  undo, redo            undo the last edit, redo the last undone\n"
    "A last word shift holds Shift (click, drag, wheel); so does key shift+NAME.\n"
    "TARGET is X Y in panel pixels, or \"LABEL\" [INDEX] [item N|\"TEXT\"]: the\n"
    "INDEX-th (from 0) control labelled LABEL, blanks at its ends ignored; \"\"\n"
    "finds the controls without a label (the channel tabs are \"\" 0, the link\n"
    "choice \"\" 1, the canvas \"\" 2, and point row R's position, rgb, hsv, active,\n"
    "swatch and value are \"\" 3+6R to 8+6R). item N aims at item N of a choice,\n"
    "tab or popup, field N of a number or colour control (a slider's slider is\n"
    "field 1) or row N of a list; item \"TEXT\" aims at the item of a choice, tab,\n"
    "popup or list showing TEXT (click \"Composite Mode\" item \"Multiply\").\n"
    "\"OK\", \"Cancel\" and \"Remove\" find the bar's buttons. The point rows go by\n"
    "name too: row R position, row R colour (or color), row R hsv, row R active,\n"
    "row R swatch and row R value, R from 0 (top row first), each optionally\n"
    "followed by item N (click row 2 colour item 0). A dialog\n"
    "(the file requester, the envelope editor) or a message box takes the next\n"
    "steps until it closes: a script closes a message box with ok. See\n"
    "docs/panel.md for a worked session.\n"
    "\n"
    "Exit codes: 0 done (OK or Cancel), 1 module, panel or file failure (also\n"
    "when only the snapshot or a --preview-out picture failed: the settings are\n"
    "written all the same; and when the module reported an error during a\n"
    "scripted session), 2 bad arguments or input.\n";

struct PanelOptions {
    std::string file; // a scene (.json) or a preset
    std::string surface;
    int shader = 0; // from 0; --shader counts from 1
    std::string script, snapshot, render, module;
    int scale = 0; // of the window; 0: the toolkit picks
    bool help = false;
    std::string preview; // scene, sphere, plane, none; empty: as the front end has it
    std::string previewOut;
    int frame = 0;
    // The studio's channel (host/studio/panel_exchange.h), or -1; for the studio
    // alone, so --help does not list it.
    int exchange = -1;
};

bool isScene(const std::string &path) { return fs::path(path).extension() == ".json"; }

Result<PanelOptions> parseOptions(std::span<const std::string_view> args) {
    constexpr OptionDef defs[] = {
        {"help", 'h', false},     {"surface", 0, true},  {"shader", 0, true},
        {"script", 0, true},      {"snapshot", 0, true}, {"render", 0, true},
        {"module", 0, true},      {"scale", 0, true},    {"preview", 0, true},
        {"preview-out", 0, true}, {"frame", 0, true},    {"exchange", 0, true}};
    const Result<std::vector<Argument>> split = splitArguments(args, defs);
    if (!split) return split.error();
    PanelOptions options;
    const std::pair<std::string_view, std::string *> texts[] = {
        {"surface", &options.surface},       {"script", &options.script},
        {"snapshot", &options.snapshot},     {"render", &options.render},
        {"module", &options.module},         {"preview", &options.preview},
        {"preview-out", &options.previewOut}};
    for (const Argument &arg : *split) {
        if (arg.option == "help") options.help = true;
        for (const auto &[name, text] : texts)
            if (arg.option == name) *text = arg.value;
        if (arg.option == "shader") {
            // Counted from 1, as every message counts shaders; kept from 0.
            int number = 0;
            if (!parseDigits(arg.value, 4, number) || number < 1)
                return failure("--shader takes a number 1..9999, not '" + arg.value + "'");
            options.shader = number - 1;
        }
        if (arg.option == "frame" &&
            (!parseDigits(arg.value, 7, options.frame) || options.frame > maxFrame))
            return failure("--frame takes a frame number 0.." + std::to_string(maxFrame) +
                           ", not '" + arg.value + "'");
        if (arg.option == "exchange" &&
            (!parseDigits(arg.value, 4, options.exchange) || options.exchange < 3))
            return failure("--exchange takes a descriptor 3..9999, not '" + arg.value + "'");
        if (arg.option == "scale") {
            if (arg.value != "1" && arg.value != "2")
                return failure("--scale takes 1 or 2, not '" + arg.value + "'");
            options.scale = arg.value[0] - '0';
        }
        if (!arg.option.empty()) continue;
        if (!options.file.empty()) return failure("one file only: '" + arg.value + "' is a second");
        options.file = arg.value;
    }
    if (options.help) return options;
    if (!options.preview.empty() && options.preview != "none")
        if (const Result<preview::Stage> stage = preview::stageNamed(options.preview); !stage)
            return stage.error();
    if (options.preview == "scene" && !isScene(options.file))
        return failure(
            "--preview scene needs a scene; a preset previews on a ramp, a sphere or a plane");
    if (!options.previewOut.empty() && options.preview == "none")
        return failure("--preview-out needs a preview");
    if (options.file.empty()) return failure("give a scene or a preset file");
    if (isScene(options.file) && options.surface.empty())
        return failure("a scene needs --surface NAME");
    if (!isScene(options.file) && (!options.surface.empty() || !options.render.empty()))
        return failure("--surface and --render belong to scenes, not presets");
    if (options.exchange >= 0 && (!isScene(options.file) || !options.render.empty()))
        return failure("--exchange edits a scene and renders nothing");
    return options;
}

// Where the edited shader's settings come from and go back to.
struct Target { // NOLINT(bugprone-exception-escape): only its implicit members, which may copy JSON
    enum class Form { settings, block, preset } form = Form::preset;
    std::vector<uint8_t> block;       // what the instance loads
    std::string presetPath;           // the preset file edited, for the preset form
    Json scene;                       // the scene's JSON, for the settings and block forms
    Json *shader = nullptr;           // the edited shader's object inside scene
    int shaderCount = 1;              // of the edited surface
    std::vector<std::string> sharers; // the other shaders whose preset is the edited one
    std::string path;                 // the file written back: the scene or the preset
    FileIdentity read;                // that file as it was read
    std::optional<Scene> opened;      // for a scene: the scene as read, which the preview shows
};

// The other shaders of scene naming the same preset file as the one of
// surface's shader number index, described for a note ("surface 'box'").
std::vector<std::string> presetSharers(const Json &scene, const fs::path &folder,
                                       const std::string &surface, int index,
                                       const std::string &preset) {
    std::vector<std::string> sharers;
    const fs::path edited = (folder / preset).lexically_normal();
    for (const Json &s : scene["surfaces"]) {
        std::vector<const Json *> shaders;
        if (s.contains("shader")) shaders.push_back(&s["shader"]);
        if (s.contains("shaders"))
            for (const Json &shader : s["shaders"])
                shaders.push_back(&shader);
        for (std::size_t i = 0; i < shaders.size(); ++i) {
            const Json &shader = *shaders[i];
            if (!shader.is_object() || !shader.contains("preset") || !shader["preset"].is_string())
                continue;
            const std::string name = s.value("name", std::string());
            if (name == surface && static_cast<int>(i) == index) continue;
            std::error_code error;
            const fs::path other =
                (folder / shader["preset"].get<std::string>()).lexically_normal();
            if (other != edited && !fs::equivalent(other, edited, error)) continue;
            sharers.push_back("surface '" + name + "'" +
                              (shaders.size() > 1 ? " shader " + std::to_string(i + 1) : ""));
        }
    }
    return sharers;
}

Result<Target> presetTarget(const std::string &path) {
    Target target;
    target.presetPath = path;
    target.path = path;
    const Result<SettingsData> settings = readPreset(path, &target.read);
    if (!settings) return settings.error();
    Result<std::vector<uint8_t>> block = settingsBlock(*settings);
    if (!block) return block.error();
    target.block = std::move(block).value();
    return target;
}

// The scene's text: the file, or what the studio sends over its channel.
Result<std::string> sceneText(const PanelOptions &options, FileIdentity &read) {
    if (options.exchange >= 0) return studio::readSceneFromStudio(options.exchange);
    const Result<std::vector<uint8_t>> bytes = readInputFile(options.file, maxTextFileBytes, &read);
    if (!bytes) return bytes.error();
    return std::string(bytes->begin(), bytes->end());
}

Result<Target> sceneTarget(const PanelOptions &options) {
    Target target;
    const Result<std::string> read = sceneText(options, target.read);
    if (!read) return read.error();
    const std::string &text = *read;
    const fs::path folder = fs::path(options.file).parent_path();
    Result<Scene> scene = parseSceneText(text, options.file, folder);
    if (!scene) return scene.error();
    target.path = options.file;
    target.scene = parseJsonText(text); // parsed once already: it reads
    const Result<ShaderObject> found =
        findShaderObject(target.scene, options.file, options.surface, options.shader);
    if (!found) return found.error();
    Json *surface = found->surface;
    Json *shader = found->shader;
    target.shader = shader;
    if (surface->contains("shaders"))
        target.shaderCount = static_cast<int>((*surface)["shaders"].size());
    if (shader->contains("preset")) {
        Result<Target> preset =
            presetTarget((folder / (*shader)["preset"].get<std::string>()).string());
        if (!preset) return preset.error();
        preset->shaderCount = target.shaderCount;
        preset->sharers = presetSharers(target.scene, folder, options.surface, options.shader,
                                        (*shader)["preset"].get<std::string>());
        preset->opened = std::move(scene).value();
        return preset;
    }
    target.form = shader->contains("block") ? Target::Form::block : Target::Form::settings;
    for (const Surface &s : scene->surfaces)
        if (s.name == options.surface)
            target.block = s.shaderBlocks[static_cast<std::size_t>(options.shader)];
    target.opened = std::move(scene).value();
    return target;
}

// Writes the instance's saved block in the target's form to path: the
// target's own file, or a recovery file in its place.
Result<void> writeEdited(Target &target, const std::vector<uint8_t> &block,
                         const std::string &path) {
    if (target.form == Target::Form::preset) return writeBlockAsPreset(path, block);
    const ShaderForm form =
        target.form == Target::Form::block ? ShaderForm::block : ShaderForm::settings;
    if (Result<void> stored = storeShaderBlock(*target.shader, form, target.block, block); !stored)
        return stored;
    return writeFile(path, readableJson(target.scene));
}

// NAME.recovered.EXT beside path, or NAME.recovered-N.EXT when that is taken:
// an earlier recovery is never written over.
std::string recoveryPath(const std::string &path) {
    const fs::path original(path);
    const std::string stem = (original.parent_path() / original.stem()).string();
    const std::string extension = original.extension().string();
    std::string candidate = stem + ".recovered" + extension;
    for (int n = 2; n < 1000; ++n) {
        std::error_code error;
        if (!fs::exists(fs::symlink_status(candidate, error))) break;
        candidate = stem;
        candidate.append(".recovered-").append(std::to_string(n)).append(extension);
    }
    return candidate;
}

// Writes the block back over the target's file, when that is still as it was
// read; else into a recovery file beside it, and fails saying so.
Result<void> writeBack(Target &target, const std::vector<uint8_t> &block) {
    const std::uintmax_t limit =
        target.form == Target::Form::preset ? format::maxPresetFileBytes : maxTextFileBytes;
    if (const Result<void> same = unchangedSince(target.path, target.read, limit); !same) {
        const std::string recovery = recoveryPath(target.path);
        if (const Result<void> kept = writeEdited(target, block, recovery); !kept)
            return Error{same.error().file, "",
                         same.error().message + "; the edited settings were not kept either (" +
                             describe(kept.error()) + ")"};
        return Error{same.error().file, "",
                     same.error().message + "; the edited settings are in '" + recovery + "'"};
    }
    if (const Result<void> written = writeEdited(target, block, target.path); !written)
        return written.error();
    std::printf("wrote %s\n", escapeControls(target.path).c_str());
    return {};
}

// What the preview renders: the scene (or, for a preset, a surface of its
// own) with the edited shader's block in its place.
Result<preview::PreviewScene> previewStage(const PanelOptions &options, const Target &target) {
    const bool scene = isScene(options.file);
    // A preset's own preview shows its whole spectrum; a scene shows itself.
    Result<preview::Stage> stage = preview::Stage::ramp;
    if (!options.preview.empty())
        stage = preview::stageNamed(options.preview);
    else if (scene)
        stage = preview::Stage::scene;
    if (!stage) return stage.error();
    if (!scene) {
        Scene own;
        Surface surface;
        surface.name = "preset";
        surface.shaderBlocks.push_back(target.block);
        own.surfaces.push_back(std::move(surface));
        return preview::previewScene(own, 0, 0, *stage);
    }
    const Scene &opened = *target.opened;
    for (std::size_t i = 0; i < opened.surfaces.size(); ++i)
        if (opened.surfaces[i].name == options.surface)
            return preview::previewScene(opened, static_cast<int>(i), options.shader, *stage);
    return failure("no surface named '" + options.surface + "'");
}

// Whether this session shows a preview: in a window unless --preview none;
// with a script when a preview is asked for.
bool previewWanted(const PanelOptions &options) {
    if (options.preview == "none") return false;
    if (!options.script.empty()) return !options.preview.empty() || !options.previewOut.empty();
    // Without a display the window is refused below; no worker is started for it.
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

// The unlabelled controls of point row R come six to a row after the
// tabs, the link choice and the canvas, in this order.
constexpr int firstRowControl = 3;
constexpr const char *rowParts[] = {"position", "colour", "hsv", "active", "swatch", "value"};

// A word of a script line and where it ends.
std::string_view wordAt(std::string_view line, std::size_t &at) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r')
        ++at;
    return line.substr(start, at - start);
}

std::string loweredWord(std::string_view word) {
    std::string text(word);
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// One line with a target "row R NAME" written as the toolkit's "" 3+6R...;
// other lines as they are.
Result<std::string> rowTargetLine(std::string_view line) {
    std::size_t at = 0;
    const std::string step = loweredWord(wordAt(line, at));
    if (step != "click" && step != "doubleclick" && step != "drag" && step != "hover" &&
        step != "wheel")
        return std::string(line);
    const std::size_t targetStart = at;
    if (loweredWord(wordAt(line, at)) != "row") return std::string(line);
    constexpr const char *expects =
        "'row' expects R (from 0) and position, colour, hsv, active, swatch or value";
    int row = 0;
    if (!parseDigits(std::string(wordAt(line, at)), 3, row)) return failure(expects);
    std::string part = loweredWord(wordAt(line, at));
    if (part == "color") part = "colour";
    const auto found = std::find(std::begin(rowParts), std::end(rowParts), part);
    if (found == std::end(rowParts)) return failure(expects);
    const int index = firstRowControl + 6 * row + static_cast<int>(found - std::begin(rowParts));
    return std::string(line.substr(0, targetStart)) + " \"\" " + std::to_string(index) +
           std::string(line.substr(at));
}

// The script file with its point rows' names made numbers, line for line,
// so that the toolkit's errors name the lines of the file as written.
Result<std::unique_ptr<toolkit::FrontEnd>> scriptNamingRows(const std::string &path) {
    const Result<std::vector<uint8_t>> bytes = readInputFile(path, toolkit::maxScriptFileBytes);
    if (!bytes) return bytes.error();
    const std::string_view text(reinterpret_cast<const char *>(bytes->data()), bytes->size());
    std::string script;
    int number = 0;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++number;
        Result<std::string> line = rowTargetLine(text.substr(start, end - start));
        if (!line) return Error{path + ":" + std::to_string(number), {}, line.error().message};
        script += *line;
        if (end == text.size()) break;
        script += '\n';
        start = end + 1;
    }
    return toolkit::scriptFrontEnd(script, path);
}

// The front end: the script, or a window when a display is there.
Result<std::unique_ptr<toolkit::FrontEnd>> chooseFrontEnd(const PanelOptions &options) {
    constexpr const char *scriptHint = "give --script FILE to run a scripted session";
    if (!options.script.empty()) return scriptNamingRows(options.script);
    if (!toolkit::windowAvailable())
        return failure("no display to show the panel on; " + std::string(scriptHint));
    Result<std::unique_ptr<toolkit::FrontEnd>> window = toolkit::windowFrontEnd();
    if (!window)
        return failure("no display to show the panel on (" + describe(window.error()) + "); " +
                       scriptHint);
    return window;
}

// The window's title: the file, and for a scene the surface, and the
// shader (from 1, as --shader counts) when the surface has several.
std::string windowTitleOf(const PanelOptions &options, const Target &target) {
    std::string title = "Tintaro - " + fs::path(options.file).filename().string();
    if (!isScene(options.file)) return title;
    title += " - surface " + options.surface;
    if (target.shaderCount > 1)
        title += ", shader " + std::to_string(options.shader + 1) + " of " +
                 std::to_string(target.shaderCount);
    return title;
}

int fail(int code, const Error &error) {
    std::fprintf(stderr, "tintaro-host panel: %s\n", describe(error).c_str());
    return code;
}

// The checks of what is written after OK, made before the panel opens so
// that no editing is lost to them: the file written back, the snapshot and
// the render's picture. Exit code and error on refusal.
std::optional<std::pair<int, Error>> checkOutputs(const PanelOptions &options, const Target &target,
                                                  const std::string &modulePath) {
    if (!options.render.empty()) {
        const std::string_view renderArgs[] = {options.file, "-o", options.render, "--module",
                                               modulePath};
        const Result<RenderOptions> render = parseRenderOptions(renderArgs);
        if (!render) return std::pair(2, failure("--render: " + render.error().message));
        if (const Result<void> writable = checkWritable(options.render, pictureRule()); !writable)
            return std::pair(1, failure("--render: " + writable.error().message));
    }
    if (!options.snapshot.empty()) {
        if (!namesPngPicture(options.snapshot))
            return std::pair(2, failure("--snapshot: " + notPngReason(options.snapshot)));
        if (const Result<void> writable = checkWritable(options.snapshot, pictureRule()); !writable)
            return std::pair(1, failure("--snapshot: " + writable.error().message));
    }
    if (!options.previewOut.empty()) {
        std::error_code error;
        if (!fs::is_directory(options.previewOut, error))
            return std::pair(
                1, failure("--preview-out: '" + options.previewOut + "' is not a folder"));
    }
    if (options.exchange >= 0) return std::nullopt; // nothing is written but the channel
    if (const Result<void> writable = checkWritable(target.path); !writable)
        return std::pair(1, failure(writable.error().message + "; the panel was not opened"));
    return std::nullopt;
}

} // namespace

int runPanel(std::span<const std::string_view> args) {
    const Result<PanelOptions> options = parseOptions(args);
    if (const std::optional<int> code =
            preamble({"tintaro-host panel", panelUsage, panelUsage}, options))
        return *code;
    Result<Target> target =
        isScene(options->file) ? sceneTarget(*options) : presetTarget(options->file);
    if (!target) return fail(2, target.error());
    const std::string modulePath = options->module.empty() ? defaultModulePath() : options->module;
    if (const auto refused = checkOutputs(*options, *target, modulePath))
        return fail(refused->first, refused->second);
    preview::LiveSession live{"tintaro-host panel", options->previewOut};
    // The worker is forked before a window connects to the display.
    std::optional<Result<ShaderServer>> server;
    if (previewWanted(*options)) {
        server.emplace(startShaderServer(modulePath));
        if (!*server) return fail(1, (*server).error());
        Result<preview::PreviewScene> stage = previewStage(*options, *target);
        if (!stage) return fail(2, stage.error());
        preview::PreviewSetup setup{&**server,
                                    target->block,
                                    std::move(*stage),
                                    options->frame,
                                    320,
                                    240,
                                    live.replay.files.shareAnswers()};
        Result<std::unique_ptr<preview::PreviewWorker>> worker =
            preview::PreviewWorker::start(std::move(setup));
        if (!worker) return fail(1, worker.error());
        live.worker = std::move(*worker);
    }
    Result<std::unique_ptr<toolkit::FrontEnd>> chosen = chooseFrontEnd(*options);
    if (!chosen) return fail(2, chosen.error());
    live.showPane = live.worker && options->script.empty();
    toolkit::Session session({windowTitleOf(*options, *target), options->scale, options->snapshot},
                             &live, std::move(*chosen));
    // A preset file shared by several shaders: OK changes them all.
    if (!target->sharers.empty()) {
        std::string list;
        for (const std::string &sharer : target->sharers)
            list += (list.empty() ? "" : ", ") + sharer;
        std::printf("note: %s is also used by %s; OK changes %s too\n", target->presetPath.c_str(),
                    list.c_str(), target->sharers.size() > 1 ? "them" : "it");
    }

    if (!server) server.emplace(startShaderServer(modulePath));
    if (!*server) return fail(1, (*server).error());
    HostServices &host = *(*server)->host;
    const toolkit::Served served(host, session);
    host.messages.clearRecorded();
    const Result<preview::Edited> edited =
        preview::editWithHistory(**server, target->block, live, session);
    if (!edited) return fail(1, edited.error());
    // A disabled shader uses no channel; Disable is not among the saved settings.
    if (edited->disabled)
        std::printf("note: Disable is on for this session only: it is not saved, and "
                    "the shader renders as before\n");
    if (edited->block) live.finish(*edited->block);
    live.worker.reset();
    for (const std::string &picture : session.picturesWritten())
        std::printf("wrote %s\n", escapeControls(picture).c_str());
    // Nobody saw an error the module showed in a scripted session (a Save
    // that failed, say): the exit code tells of it.
    const bool scriptedError =
        !options->script.empty() &&
        std::any_of(host.messages.recorded().begin(), host.messages.recorded().end(),
                    [](const RecordedMessage &message) { return message.error; });
    const auto finish = [&](int code) {
        if (scriptedError) {
            std::fprintf(stderr, "tintaro-host panel: the module reported an error during the "
                                 "scripted session\n");
            return code == 0 ? 1 : code;
        }
        return code;
    };
    if (!edited->block) {
        std::printf(session.picturesWritten().empty()
                        ? "cancelled: nothing written\n"
                        : "cancelled: the settings were not written\n");
        return finish(live.writeFailed ? 1 : 0);
    }
    if (options->exchange >= 0) {
        if (const Result<void> sent = studio::sendBlockToStudio(options->exchange, *edited->block);
            !sent)
            return finish(fail(1, sent.error()));
    } else if (const Result<void> written = writeBack(*target, *edited->block); !written) {
        return finish(fail(1, written.error()));
    }
    if (edited->afterOk)
        fail(1,
             failure("--snapshot: " + describe(*edited->afterOk) + " (the settings were written)"));
    int code = edited->afterOk || live.writeFailed ? 1 : 0;
    if (!options->render.empty()) {
        const std::string_view renderArgs[] = {options->file, "-o", options->render, "--module",
                                               modulePath};
        code = std::max(code, runRender(renderArgs));
    }
    return finish(code);
}

} // namespace tintaro::host
