// tintaro-host gradient: imports a gradient file into a channel's spectra of
// a preset or a scene's shader, fitted to the spectrum's points, and exports
// a channel's spectra as a gradient file.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/cli/arguments.h"
#include "host/cli/commands.h"
#include "host/cli/gradient_report.h"
#include "host/files/atomic_file.h"
#include "host/files/input_file.h"
#include "host/gradient/css_color.h"
#include "host/gradient/gradient_export.h"
#include "host/gradient/gradient_import.h"
#include "host/image/png_name.h"
#include "host/image/png_writer.h"
#include "host/scene/base64.h"
#include "host/scene/json_text.h"
#include "host/scene/names.h"
#include "host/scene/preset_io.h"
#include "host/scene/scene_parse.h"
#include "host/scene/settings_json.h"
#include "host/scene/shader_block.h"
#include "host/scene/shader_write_back.h"
#include "host/scene/text_file.h"

namespace tintaro::host {
namespace {

namespace fs = std::filesystem;
using namespace gradient;

constexpr const char *gradientUsage =
    "usage: tintaro-host gradient import FILE [-o PRESET.tnx | --scene SCENE.json --surface S]\n"
    "                                         [options]\n"
    "       tintaro-host gradient export PRESET.tnx|SCENE.json -o FILE [options]\n"
    "\n"
    "import reads a GIMP gradient (.ggr), an SVG gradient (.svg), a CSS\n"
    "linear-/radial-gradient (.css), a GMT colour table (.cpt), a table of rows\n"
    "(.csv, .txt, .tsv) or a PNG strip (.png), fits it to the spectrum's points\n"
    "(whole positions 0..100, 8-bit colours) and writes it into a channel's colour\n"
    "spectrum, its opacity into the channel's alpha spectrum. It prints the\n"
    "points, the worst and mean OKLab distance of the module's table from the\n"
    "source, the entries above 0.02 (about one just-noticeable difference) and\n"
    "what the spectrum could not hold. Without -o or --scene nothing is written.\n"
    "\n"
    "export writes a channel's spectra as a gradient file, the format following\n"
    "the extension of FILE (.ggr, .svg, .css, .cpt, .csv, .png).\n"
    "\n"
    "Options:\n"
    "  -o FILE            import: the preset to write (new, or an existing one's\n"
    "                     channel and key); export: the gradient file\n"
    "  --scene SCENE.json import: the scene whose shader takes the gradient\n"
    "  --surface NAME     the surface of a scene\n"
    "  --shader N         which of the surface's shaders, counted from 1 (default 1)\n"
    "  --channel NAME     color, luminosity, diffuse, specular, reflectivity,\n"
    "                     transparency (default color)\n"
    "  --key K            the morph key, from 0 (default 0)\n"
    "  --format F         the file's format instead of its extension's\n"
    "  --points N         import: at most N points, 2..6 (default 6)\n"
    "  --exact BOUND      import: fail (exit 1, nothing written) when the worst\n"
    "                     OKLab distance is above BOUND\n"
    "  --id ID            import: the SVG gradient to take\n"
    "  --length L         import: the CSS gradient line's length in px, which\n"
    "                     places length positions such as 20px\n"
    "  --foreground C     import: the .ggr foreground colour (default black)\n"
    "  --background C     import: the .ggr background colour (default white)\n"
    "  --json             import: print the result as JSON\n"
    "  --compare OUT.png  import: a picture of the source above the fitted spectrum\n"
    "  -h, --help         this text\n"
    "\n"
    "Exit codes: 0 done, 1 above the --exact bound or a file not written,\n"
    "2 bad arguments or input.\n";

struct Options {
    std::string verb, file, output, scene, surface, format, id, compare;
    int shader = 0, channel = channelColor, key = 0, points = pointCount;
    std::optional<double> exact;
    ReadOptions read;
    bool json = false, help = false;
};

Result<Options> parseOptions(std::span<const std::string_view> args) {
    constexpr OptionDef defs[] = {
        {"help", 'h', false},    {"output", 'o', true}, {"scene", 0, true},
        {"surface", 0, true},    {"shader", 0, true},   {"channel", 0, true},
        {"key", 0, true},        {"format", 0, true},   {"points", 0, true},
        {"exact", 0, true},      {"id", 0, true},       {"foreground", 0, true},
        {"background", 0, true}, {"json", 0, false},    {"compare", 0, true},
        {"length", 0, true}};
    const Result<std::vector<Argument>> split = splitArguments(args, defs);
    if (!split) return split.error();
    Options o;
    for (const Argument &arg : *split) {
        const std::string &v = arg.value;
        if (arg.option == "help")
            o.help = true;
        else if (arg.option == "output")
            o.output = v;
        else if (arg.option == "scene")
            o.scene = v;
        else if (arg.option == "surface")
            o.surface = v;
        else if (arg.option == "format")
            o.format = v;
        else if (arg.option == "id")
            o.read.id = v;
        else if (arg.option == "json")
            o.json = true;
        else if (arg.option == "compare") {
            if (!namesPngPicture(v)) return failure("--compare: " + notPngReason(v));
            o.compare = v;
        } else if (arg.option == "shader") {
            // Counted from 1, as panel's --shader and every message count shaders; kept from 0.
            int number = 0;
            if (!parseDigits(v, 4, number) || number < 1)
                return failure("--shader takes a number 1..9999, not " + quotedInput(v));
            o.shader = number - 1;
        } else if (arg.option == "key") {
            if (!parseDigits(v, 4, o.key) || o.key >= maxMorphKeys)
                return failure("--key takes a number 0..1023, not " + quotedInput(v));
        } else if (arg.option == "points") {
            if (!parseDigits(v, 1, o.points) || o.points < minFitPoints || o.points > pointCount)
                return failure("--points takes a number 2..6, not " + quotedInput(v));
        } else if (arg.option == "channel") {
            int found = -1;
            for (std::size_t i = 0; i < names::channels.size(); ++i)
                if (v == names::channels[i]) found = static_cast<int>(i);
            if (found < 0)
                return failure("--channel takes color, luminosity, diffuse, specular, "
                               "reflectivity or transparency, not " +
                               quotedInput(v));
            o.channel = found;
        } else if (arg.option == "exact") {
            char *end = nullptr;
            const double bound = std::strtod(v.c_str(), &end);
            if (end != v.c_str() + v.size() || !std::isfinite(bound) || bound < 0)
                return failure("--exact takes a distance of 0 or more, not " + quotedInput(v));
            o.exact = bound;
        } else if (arg.option == "length") {
            char *end = nullptr;
            const double length = std::strtod(v.c_str(), &end);
            if (end != v.c_str() + v.size() || !std::isfinite(length) || length <= 0 ||
                length > 1e9)
                return failure("--length takes a length in px above 0, not " + quotedInput(v));
            o.read.length = length;
        } else if (arg.option == "foreground" || arg.option == "background") {
            std::string why;
            const std::optional<CssColor> c = parseCssColor(v, why);
            if (!c) return failure("--" + std::string(arg.option) + ": " + why);
            (arg.option == "foreground" ? o.read.foreground : o.read.background) = c->rgba;
        } else if (arg.option.empty()) {
            if (o.verb.empty())
                o.verb = v;
            else if (o.file.empty())
                o.file = v;
            else
                return failure("one file only: " + quotedInput(v) + " is a second");
        }
    }
    if (o.help) return o;
    if (o.verb != "import" && o.verb != "export")
        return failure(o.verb.empty() ? "give import or export"
                                      : "the verb is import or export, not " + quotedInput(o.verb));
    if (o.file.empty()) return failure("give the file to " + o.verb);
    if (o.verb == "import") {
        if (!o.output.empty() && !o.scene.empty()) return failure("give -o or --scene, not both");
        if (!o.scene.empty() && o.surface.empty()) return failure("a scene needs --surface NAME");
    } else {
        if (o.output.empty()) return failure("export needs -o FILE");
        if (!o.scene.empty())
            return failure("export reads the scene given as its file; --scene is for import");
        if (fs::path(o.file).extension() == ".json" && o.surface.empty())
            return failure("a scene needs --surface NAME");
    }
    return o;
}

// The settings of one shader of a scene, and how to write them back in the
// form the scene gave them: readable settings, a data block, or the preset
// file the shader names.
struct SceneShader {
    ShaderForm form = ShaderForm::settings;
    std::unique_ptr<Json> scene; // held apart: the shader points into it
    Json *shader = nullptr;
    std::string presetPath;
};

Result<SceneShader> sceneShader(const std::string &file, const std::string &surfaceName, int index,
                                SettingsData &settingsOut) {
    const Result<std::string> text = readTextFile(file);
    if (!text) return text.error();
    const fs::path folder = fs::path(file).parent_path();
    const Result<Scene> scene = parseSceneText(*text, file, folder);
    if (!scene) return scene.error();
    SceneShader out;
    out.scene = std::make_unique<Json>(parseJsonText(*text)); // parsed once already: it reads
    const Result<ShaderObject> found = findShaderObject(*out.scene, file, surfaceName, index);
    if (!found) return found.error();
    out.shader = found->shader;
    out.form = shaderFormOf(*out.shader);
    if (out.form == ShaderForm::preset) {
        out.presetPath = (folder / (*out.shader)["preset"].get<std::string>()).string();
        Result<SettingsData> settings = readPreset(out.presetPath);
        if (!settings) return settings.error();
        settingsOut = std::move(settings).value();
        return out;
    }
    for (const Surface &s : scene->surfaces)
        if (s.name == surfaceName) {
            Result<SettingsData> settings =
                blockSettings(s.shaderBlocks[static_cast<std::size_t>(index)]);
            if (!settings) return settings.error();
            settingsOut = std::move(settings).value();
        }
    return out;
}

Result<std::string> writeSceneShader(SceneShader &target, const SettingsData &settings,
                                     const std::string &sceneFile) {
    if (target.form == ShaderForm::preset) {
        if (Result<void> w = writePreset(target.presetPath, settings); !w) return w.error();
        return target.presetPath;
    }
    if (target.form == ShaderForm::block) {
        Result<std::vector<uint8_t>> block = settingsBlock(settings);
        if (!block) return block.error();
        (*target.shader)["block"] = encodeBase64(*block);
    } else {
        (*target.shader)["settings"] = settingsToJson(settings);
    }
    if (Result<void> w = writeFile(sceneFile, readableJson(*target.scene)); !w) return w.error();
    return sceneFile;
}

Result<void> checkKey(const SettingsData &settings, int key, const std::string &file) {
    if (key >= static_cast<int>(settings.keys.size()))
        return Error{file, "",
                     "has " + std::to_string(settings.keys.size()) + " key(s); --key " +
                         std::to_string(key) + " names none"};
    return {};
}

// The source's colours in the top half, the module's table from the fit in
// the bottom half, one column per table entry.
Image comparison(const Source &source, const Import &import) {
    constexpr int half = 20;
    Image image{tableSize, 2 * half, std::vector<uint8_t>(std::size_t{tableSize} * 2 * half * 3)};
    const Table fitted = spectrumTable(0, keyPoints(import.color));
    for (int e = 0; e < tableSize; ++e) {
        const Rgba &c = source.samples[e];
        const uint8_t top[3] = {toByte(c.r), toByte(c.g), toByte(c.b)};
        for (int y = 0; y < 2 * half; ++y)
            for (int k = 0; k < 3; ++k)
                image.pixel(e, y)[k] = y < half ? top[k] : fitted[e][k];
    }
    return image;
}

int fail(int code, const Error &error) {
    std::fprintf(stderr, "tintaro-host gradient: %s\n", describe(error).c_str());
    return code;
}

int runImport(const Options &o) {
    const std::string format = o.format.empty() ? formatOfPath(o.file) : o.format;
    if (format.empty())
        return fail(2, Error{o.file, "", "the extension names no gradient format; give --format"});
    const Result<std::vector<uint8_t>> bytes = readInputFile(o.file, maxInputBytes);
    if (!bytes) return fail(2, bytes.error());
    const Result<Source> source = readGradient(*bytes, format, o.file, o.read);
    if (!source) return fail(2, source.error());
    const Import import = fitSource(*source, o.points);

    // Read and change the target first, so that a refusal writes nothing.
    SettingsData settings;
    std::optional<SceneShader> scene;
    const bool toPreset = !o.output.empty();
    if (toPreset) {
        std::error_code ec;
        if (fs::exists(o.output, ec)) {
            Result<SettingsData> read = readPreset(o.output);
            if (!read) return fail(2, read.error());
            settings = std::move(read).value();
        } else {
            settings = defaultSettings();
        }
    } else if (!o.scene.empty()) {
        Result<SceneShader> target = sceneShader(o.scene, o.surface, o.shader, settings);
        if (!target) return fail(2, target.error());
        scene = std::move(target).value();
    }
    if (toPreset || scene) {
        const std::string &file = toPreset ? o.output : o.scene;
        if (Result<void> k = checkKey(settings, o.key, file); !k) return fail(2, k.error());
        applyImport(import, o.channel, settings.keys[static_cast<std::size_t>(o.key)]);
    }
    const bool withinBound = !o.exact || import.color.worst <= *o.exact;
    std::string written;
    if (withinBound && toPreset) {
        if (Result<void> w = writePreset(o.output, settings); !w) return fail(1, w.error());
        written = o.output;
    } else if (withinBound && scene) {
        Result<std::string> w = writeSceneShader(*scene, settings, o.scene);
        if (!w) return fail(1, w.error());
        written = *w;
    }

    const ImportReport report{o.file, *source, import, written,
                              o.exact ? std::optional<bool>(withinBound) : std::nullopt};
    const std::string said = o.json ? importReportJson(report) : importReportText(report);
    std::fwrite(said.data(), 1, said.size(), stdout);
    if (!o.compare.empty()) {
        if (Result<void> w = writePng(comparison(*source, import), o.compare); !w)
            return fail(1, w.error());
        if (!o.json) std::printf("wrote %s\n", escapeControls(o.compare).c_str());
    }
    if (!withinBound) {
        std::fprintf(
            stderr,
            "tintaro-host gradient: the worst distance %.4f is above --exact %g; nothing written\n",
            import.color.worst, *o.exact);
        return 1;
    }
    return 0;
}

int runExport(const Options &o) {
    const std::string format = o.format.empty() ? formatOfPath(o.output) : o.format;
    if (!exportFormatKnown(format))
        return fail(2,
                    Error{o.output, "", "the extension names no gradient format; give --format"});
    SettingsData settings;
    if (fs::path(o.file).extension() == ".json") {
        Result<SceneShader> target = sceneShader(o.file, o.surface, o.shader, settings);
        if (!target) return fail(2, target.error());
    } else {
        Result<SettingsData> read = readPreset(o.file);
        if (!read) return fail(2, read.error());
        settings = std::move(read).value();
    }
    if (Result<void> k = checkKey(settings, o.key, o.file); !k) return fail(2, k.error());
    const std::vector<uint8_t> bytes =
        exportGradient(settings.keys[static_cast<std::size_t>(o.key)], o.channel, format,
                       fs::path(o.file).stem().string() + "-" +
                           names::channels[static_cast<std::size_t>(o.channel)]);
    if (bytes.empty()) return fail(1, Error{o.output, "", "the PNG could not be made"});
    const base::files::WriteRule rule = format == "png" ? pictureRule() : base::files::WriteRule{};
    if (Result<void> w = writeFile(o.output, bytes, rule); !w) return fail(1, w.error());
    std::printf("wrote %s\n", escapeControls(o.output).c_str());
    return 0;
}

} // namespace

int runGradient(std::span<const std::string_view> args) {
    const Result<Options> options = parseOptions(args);
    if (const std::optional<int> code =
            preamble({"tintaro-host gradient", gradientUsage, gradientUsage}, options))
        return *code;
    return options->verb == "import" ? runImport(*options) : runExport(*options);
}

} // namespace tintaro::host
