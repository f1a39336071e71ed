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

// The ranges and defaults in this text are written by hand: a changed limit in parseOptions, or
// another threshold in the report, has to be changed here as well. runGradient prints it both for
// --help and after a usage error.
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
    "what the spectrum could not hold, and each band of the source the fit lost.\n"
    "Distances count what can be seen: each entry is weighted by its alpha, and\n"
    "entries at alpha 1/255 or less do not count. A value channel takes the\n"
    "colours' luminance. Without -o or --scene nothing is written.\n"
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
    "  --keep P[,P...]    import: a point at each of these positions (0..100)\n"
    "  --weight A-B:W     import: weigh the fit's error over positions A..B by W,\n"
    "                     a plain decimal (0 ignores the range); may be repeated\n"
    "  --component C      import into a value channel: luma (default, Rec. 709\n"
    "                     luminance), r, g or b\n"
    "  --exact BOUND      import: fail (exit 1, nothing written) when the worst\n"
    "                     distance is above BOUND, a plain decimal\n"
    "  --id ID            import: the SVG gradient to take\n"
    "  --length L         import: the CSS gradient line's length in px, which\n"
    "                     places length positions such as 20px\n"
    "  --foreground C     import: the .ggr foreground colour (default black)\n"
    "  --background C     import: the .ggr background colour (default white)\n"
    "  --json             import: print the result as JSON\n"
    "  --compare OUT.png  import: a picture of the source above the fitted spectrum,\n"
    "                     the points marked and the error per entry below\n"
    "  --reading OUT.csv  import: the source as read, before the fit: e,r,g,b,a\n"
    "                     in 0..255 with three decimals\n"
    "  --entries N        the entries --reading writes, 2..65536 (default 256)\n"
    "  -h, --help         this text\n"
    "\n"
    "Exit codes: 0 done, 1 above the --exact bound or a file not written,\n"
    "2 bad arguments or input.\n";

// An empty string means the option was not given; that works because splitArguments refuses empty
// values. The weights keep the order of the command line, which matters when their ranges overlap.
struct Options {
    std::string verb, file, output, scene, surface, format, id, compare, reading;
    int shader = 0, channel = channelColor, key = 0, points = pointCount, entries = tableSize;
    std::vector<int> keep;
    std::vector<std::pair<std::array<int, 2>, double>> weights;
    std::optional<Component> component;
    std::optional<double> exact;
    ReadOptions read;
    bool json = false, help = false;
};

// A plain decimal: digits with at most one point, nothing else (no sign,
// space, exponent or hexadecimal), and finite.
std::optional<double> plainDecimal(std::string_view text) {
    // "5." and ".5" both pass, while "." alone has no digit and is refused after the loop.
    bool digit = false, point = false;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (!digit || text.size() > 32) return std::nullopt;
    // strtod reads up to a terminating zero, which a string_view need not have, hence the copy.
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// Works in two steps: the loop checks each value by itself, then the rules between options are
// checked once all are known, so their order on the command line is free. An option given twice
// keeps its last value, except --keep and --weight, which add up.
Result<Options> parseOptions(std::span<const std::string_view> args) {
    // Each name here needs its branch in the loop below. One without a branch would be accepted
    // and then silently ignored, since the chain has no final else.
    constexpr OptionDef defs[] = {
        {"help", 'h', false},    {"output", 'o', true}, {"scene", 0, true},
        {"surface", 0, true},    {"shader", 0, true},   {"channel", 0, true},
        {"key", 0, true},        {"format", 0, true},   {"points", 0, true},
        {"exact", 0, true},      {"id", 0, true},       {"foreground", 0, true},
        {"background", 0, true}, {"json", 0, false},    {"compare", 0, true},
        {"keep", 0, true},       {"weight", 0, true},   {"component", 0, true},
        {"reading", 0, true},    {"entries", 0, true},  {"length", 0, true}};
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
            // A failed parse leaves number at 0, and "0" itself parses to 0, so both end in the
            // same message.
            if (!parseDigits(v, 4, number) || number < 1)
                return failure("--shader takes a number 1..9999, not " + quotedInput(v));
            o.shader = number - 1;
        } else if (arg.option == "key") {
            // The value goes straight into o.key, even one out of range; that does no harm, as the
            // failure returned drops the whole of o.
            if (!parseDigits(v, 4, o.key) || o.key >= maxMorphKeys)
                return failure("--key takes a number 0..1023, not " + quotedInput(v));
        } else if (arg.option == "points") {
            if (!parseDigits(v, 1, o.points) || o.points < minFitPoints || o.points > pointCount)
                return failure("--points takes a number 2..6, not " + quotedInput(v));
        } else if (arg.option == "channel") {
            // The index of the name in names::channels is the channel number used from here on;
            // runExport turns it back into the name by the same table.
            int found = -1;
            for (std::size_t i = 0; i < names::channels.size(); ++i)
                if (v == names::channels[i]) found = static_cast<int>(i);
            if (found < 0)
                return failure("--channel takes color, luminosity, diffuse, specular, "
                               "reflectivity or transparency, not " +
                               quotedInput(v));
            o.channel = found;
        } else if (arg.option == "exact") {
            const std::optional<double> bound = plainDecimal(v);
            if (!bound)
                return failure("--exact takes a plain decimal such as 0.01, not " + quotedInput(v));
            o.exact = *bound;
        } else if (arg.option == "reading") {
            o.reading = v;
        } else if (arg.option == "entries") {
            if (!parseDigits(v, 5, o.entries) || o.entries < 2 || o.entries > 65536)
                return failure("--entries takes a number 2..65536, not " + quotedInput(v));
        } else if (arg.option == "keep") {
            std::string_view rest = v;
            // Takes one position per turn: "0,50,100" gives 0, then 50, then 100, where no comma
            // is left and substr takes the rest. A trailing or doubled comma leaves an empty
            // piece, which parseDigits refuses.
            while (true) {
                const std::size_t comma = rest.find(',');
                int p = 0;
                if (!parseDigits(rest.substr(0, comma), 3, p) || p > maxPosition)
                    return failure("--keep takes positions 0..100 separated by commas, not " +
                                   quotedInput(v));
                o.keep.push_back(p);
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
        } else if (arg.option == "weight") {
            // For "20-40:2.5" the dash is at 2 and the colon at 5, so A is "20", B the two
            // characters from 3, "40", and the weight "2.5".
            const std::size_t dash = v.find('-'), colon = v.find(':');
            int a = 0, b = 0;
            std::optional<double> w;
            if (dash != std::string::npos && colon != std::string::npos && dash < colon)
                w = plainDecimal(std::string_view(v).substr(colon + 1));
            // w stays empty unless both separators are there in the right order, so testing it
            // first keeps the substr calls from running with positions that were not found.
            if (!w || !parseDigits(std::string_view(v).substr(0, dash), 3, a) ||
                !parseDigits(std::string_view(v).substr(dash + 1, colon - dash - 1), 3, b) ||
                a > b || b > maxPosition || *w > 1000)
                return failure("--weight takes A-B:W, positions 0 <= A <= B <= 100 and a plain "
                               "decimal weight up to 1000, not " +
                               quotedInput(v));
            o.weights.push_back({{a, b}, *w});
        } else if (arg.option == "component") {
            if (v == "luma")
                o.component = Component::luma;
            else if (v == "r")
                o.component = Component::r;
            else if (v == "g")
                o.component = Component::g;
            else if (v == "b")
                o.component = Component::b;
            else
                return failure("--component takes r, g, b or luma, not " + quotedInput(v));
        } else if (arg.option == "length") {
            char *end = nullptr;
            // Looser than plainDecimal: an exponent such as "1e3" is taken. Comparing end with the
            // end of the text refuses anything left over, such as "20px".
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
            // Operands are told apart by order alone: the first is the verb, the second the file.
            // The verb's spelling is checked after the loop, so that --help works beside any verb
            // or none.
            if (o.verb.empty())
                o.verb = v;
            else if (o.file.empty())
                o.file = v;
            else
                return failure("one file only: " + quotedInput(v) + " is a second");
        }
    }
    // Comes before the rules between options, so "--help" needs neither verb nor file. A malformed
    // option still fails first, because the loop has already returned.
    if (o.help) return o;
    if (o.verb != "import" && o.verb != "export")
        return failure(o.verb.empty() ? "give import or export"
                                      : "the verb is import or export, not " + quotedInput(o.verb));
    if (o.file.empty()) return failure("give the file to " + o.verb);
    if (o.verb == "import") {
        if (!o.output.empty() && !o.scene.empty()) return failure("give -o or --scene, not both");
        // Counts distinct positions on a copy: "--keep 10,10,50" needs two points, not three.
        // o.keep itself goes to the fit as given.
        std::vector<int> kept = o.keep;
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        if (static_cast<int>(kept.size()) > o.points)
            return failure("--keep names " + std::to_string(kept.size()) +
                           " positions; the fit has " + std::to_string(o.points) + " points");
        if (o.component && o.channel == channelColor)
            return failure(
                "--component is for a value channel; the colour channel takes r, g and b");
        if (!o.scene.empty() && o.surface.empty()) return failure("a scene needs --surface NAME");
    } else {
        if (o.output.empty()) return failure("export needs -o FILE");
        if (!o.scene.empty())
            return failure("export reads the scene given as its file; --scene is for import");
        // The same extension test as in runExport, which decides there whether the file is read as
        // a scene; the two have to agree, or a scene would be read without a surface name.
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
    // Points into the document that scene owns. Since that document is on the heap, moving a
    // SceneShader leaves its address, and so this pointer, valid.
    Json *shader = nullptr;
    std::string presetPath;
    // Filled for the forms kept in the scene itself; it stays empty for a shader that names a
    // preset file.
    std::vector<uint8_t> before; // the block the scene gave, so that settings keep their form
};

// Reads the scene in two forms: parseSceneText checks it and gives the shader's block, while the
// plain JSON document is kept to be edited and written back. index counts from 0. settingsOut is
// assigned only once the shader's settings have been read, so an error leaves it as it was.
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
        // The preset's name is taken relative to the scene's folder, not the working folder; an
        // absolute name replaces the folder, as path's operator/ does.
        out.presetPath = (folder / (*out.shader)["preset"].get<std::string>()).string();
        Result<SettingsData> settings = readPreset(out.presetPath);
        if (!settings) return settings.error();
        settingsOut = std::move(settings).value();
        return out;
    }
    for (const Surface &s : scene->surfaces)
        if (s.name == surfaceName) {
            // index is expected to be in range by now: findShaderObject was given the same surface
            // name and index and found a shader.
            out.before = s.shaderBlocks[static_cast<std::size_t>(index)];
            Result<SettingsData> settings = blockSettings(out.before);
            if (!settings) return settings.error();
            settingsOut = std::move(settings).value();
        }
    return out;
}

// Returns the path of the file it changed. For a shader that names a preset this is the preset,
// and the scene file is left alone; other shaders naming the same preset then get the new gradient
// too.
Result<std::string> writeSceneShader(SceneShader &target, const SettingsData &settings,
                                     const std::string &sceneFile) {
    if (target.form == ShaderForm::preset) {
        if (Result<void> w = writePreset(target.presetPath, settings); !w) return w.error();
        return target.presetPath;
    }
    // The one write-back the panel uses: compact settings stay compact.
    Result<std::vector<uint8_t>> block = settingsBlock(settings);
    if (!block) return block.error();
    // Changes the document behind target.scene through the shader pointer. It has to come before
    // the write below, which puts out that whole document again in readableJson's layout rather
    // than the layout the file had.
    if (Result<void> s = storeShaderBlock(*target.shader, target.form, target.before, *block); !s)
        return s.error();
    if (Result<void> w = writeFile(sceneFile, readableJson(*target.scene)); !w) return w.error();
    return sceneFile;
}

// Must pass before settings.keys is indexed with --key. With 3 keys, 0 to 2 pass and 3 is refused:
// the command changes or reads keys that exist and adds none.
Result<void> checkKey(const SettingsData &settings, int key, const std::string &file) {
    if (key >= static_cast<int>(settings.keys.size()))
        return Error{file, "",
                     "has " + std::to_string(settings.keys.size()) + " key(s); --key " +
                         std::to_string(key) + " names none"};
    return {};
}

// The comparison picture: the source on top, the fit below, a divider
// between them, a mark under each of the fit's points and an error strip
// (grey by each entry's distance, red above noticeableDistance), alpha over
// a checkerboard. It has no text: fonts differ between machines and the
// pictures are compared in CI; the command prints the legend.
constexpr int comparePerEntry = 3; // 768 pixels wide
// Describes what comparison draws; a change to the order of its bands or to its colours has to be
// repeated here.
constexpr const char *compareLegend =
    "compare: source on top, fit below, a mark at each point, then the error per entry "
    "(grey, red above 0.02)";

Image comparison(const Source &source, const Import &import) {
    constexpr int band = 48, divider = 2, marks = 8, strip = 16;
    // 2 * 48 + 2 + 8 + 16 = 122 rows: the source in 0..47, the divider in 48..49, the fit in
    // 50..97, the marks in 98..105 and the error strip in 106..121.
    constexpr int height = 2 * band + divider + marks + strip;
    constexpr int width = tableSize * comparePerEntry;
    Image image{width, height, std::vector<uint8_t>(std::size_t{width} * height * 3)};
    const Table fitted = fitTable(import.color, import.colorScale);
    const Table alpha = import.alpha ? fitTable(*import.alpha, Scale::alpha) : Table{};
    // For a value channel the source is shown as the one component that was imported, so that both
    // bands show the same quantity.
    const Samples shown = import.colorScale == Scale::value
                              ? valueSamples(source.samples, import.component)
                              : source.samples;
    const auto put = [&](int x, int y, double r, double g, double b) {
        uint8_t *px = image.pixel(x, y);
        px[0] = toByte(r), px[1] = toByte(g), px[2] = toByte(b);
    };
    // Blends one colour component over a checkerboard of 8-pixel squares. Full white at alpha 0.5
    // over a light square gives 0.5 + 0.8 * 0.5 = 0.9.
    const auto over = [](int x, int y, double c, double a) {
        const double check = ((x / 8 + y / 8) % 2 == 0) ? 0.8 : 0.6;
        return c * a + check * (1 - a);
    };
    for (int x = 0; x < width; ++x) {
        // Three columns share one table entry: x = 0..2 show entry 0 and x = 765..767 show entry
        // 255.
        const int e = x / comparePerEntry;
        const Rgba &c = shown[e];
        const double sa = std::clamp(c.a, 0.0, 1.0);
        // An import without alpha has only an empty table, so it is not indexed then and the fit
        // is drawn opaque.
        const double fa = import.alpha ? alpha[e][0] / 255.0 : 1.0;
        for (int y = 0; y < band; ++y)
            put(x, y, over(x, y, c.r, sa), over(x, y, c.g, sa), over(x, y, c.b, sa));
        for (int y = band; y < band + divider; ++y)
            put(x, y, 0, 0, 0);
        for (int y = band + divider; y < 2 * band + divider; ++y)
            put(x, y, over(x, y, fitted[e][0] / 255.0, fa), over(x, y, fitted[e][1] / 255.0, fa),
                over(x, y, fitted[e][2] / 255.0, fa));
        for (int y = 2 * band + divider; y < height - strip; ++y)
            put(x, y, 1, 1, 1);
        // The distance is taken from the samples as shown, but its weight from the source's own
        // samples, which still carry the original alpha.
        const double d = visibility(source.samples, import.colorScale, e) *
                         entryDistance(shown, import.colorScale, e, fitted[e]);
        // No error gives white. A distance equal to noticeableDistance gives 1 - 1/4 = 0.75, the
        // darkest grey drawn, because anything above it turns red.
        const double level = 1 - std::clamp(d / (4 * noticeableDistance), 0.0, 1.0);
        for (int y = height - strip; y < height; ++y) {
            if (d > noticeableDistance)
                put(x, y, 0.85, 0.1, 0.1);
            else
                put(x, y, level, level, level);
        }
    }
    for (const FitPoint &p : import.color.points) {
        // The + 1 picks the middle of the entry's three columns, so that the mark covers exactly
        // that entry: entry 0 has its centre at x = 1 and the mark on 0..2.
        const int x0 = entryOf(p.position) * comparePerEntry + 1;
        for (int y = 2 * band + divider; y < height - strip; ++y)
            for (int x = std::max(0, x0 - 1); x <= std::min(width - 1, x0 + 1); ++x)
                put(x, y, 0, 0, 0);
    }
    return image;
}

// The source as read, at entries evenly spaced over 0..1: RGBA 0..255 with
// three decimals. Other counts than the table's 256 interpolate linearly
// between the 256 entries the readers evaluate.
std::string readingCsv(const Source &source, int entries) {
    std::string out = "e,r,g,b,a\n";
    for (int i = 0; i < entries; ++i) {
        // Maps row i onto the table's 0..255, first row to first entry and last row to last. With
        // 511 rows t is i / 2, so each odd row lies halfway between two entries. entries must be
        // at least 2, which parseOptions ensures; 1 would divide by zero.
        const double t = static_cast<double>(i) * (tableSize - 1) / (entries - 1);
        // The last row has t = 255. Capping e at 254 keeps e + 1 inside the table, and w = 1 then
        // gives entry 255 itself.
        const int e = std::min(static_cast<int>(t), tableSize - 2);
        const double w = t - e;
        const Rgba &a = source.samples[e], &b = source.samples[e + 1];
        char line[160];
        // The first column is the row number i, not the table entry. Nothing is clamped, so a
        // sample outside 0..1 shows up as a number outside 0..255.
        std::snprintf(line, sizeof line, "%d,%.3f,%.3f,%.3f,%.3f\n", i,
                      255 * (a.r + (b.r - a.r) * w), 255 * (a.g + (b.g - a.g) * w),
                      255 * (a.b + (b.b - a.b) * w), 255 * (a.a + (b.a - a.a) * w));
        out += line;
    }
    return out;
}

// Hands the code back so that callers can report and leave in one statement: 2 for bad input, 1
// for an output that could not be made or written.
int fail(int code, const Error &error) {
    std::fprintf(stderr, "tintaro-host gradient: %s\n", describe(error).c_str());
    return code;
}

// Reads and fits the source, changes the target's settings in memory, holds the fit against
// --exact, and only then writes: first the target, then the report on standard output, then the
// picture and the reading. Without -o or --scene the same path runs and just reports.
int runImport(const Options &o) {
    // Every output is checked before any work, so that a bad path costs nothing.
    for (const std::string *path : {&o.output, &o.compare, &o.reading})
        if (!path->empty())
            if (Result<void> c = checkWritable(*path); !c) return fail(1, c.error());
    const std::string format = o.format.empty() ? formatOfPath(o.file) : o.format;
    if (format.empty())
        return fail(2, Error{o.file, "", "the extension names no gradient format; give --format"});
    const Result<std::vector<uint8_t>> bytes = readInputFile(o.file, maxInputBytes);
    if (!bytes) return fail(2, bytes.error());
    const Result<Source> source = readGradient(*bytes, format, o.file, o.read);
    if (!source) return fail(2, source.error());
    // One sample that is NaN or infinite refuses the whole import, before the fit and the
    // conversions to bytes can use it.
    for (int e = 0; e < tableSize; ++e) {
        const Rgba &c = source->samples[e];
        if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b) ||
            !std::isfinite(c.a))
            return fail(
                2, Error{o.file, "", "the reading is not a number at entry " + std::to_string(e)});
    }
    ImportOptions options;
    options.channel = o.channel;
    options.component = o.component.value_or(Component::luma);
    options.fit.maxPoints = o.points;
    options.fit.keep = o.keep;
    // Both ends of a range are included, and a later range overwrites an earlier one where they
    // overlap: after "0-50:2" and "40-60:0" the entries for 40..60 have weight 0. Entries no range
    // names keep the default weight.
    for (const auto &[range, w] : o.weights)
        for (int e = entryOf(range[0]); e <= entryOf(range[1]); ++e)
            options.fit.weight[e] = w;
    const Import import = fitSource(*source, options);

    // Read and change the target first, so that a refusal writes nothing.
    SettingsData settings;
    // Empty unless the target is a scene; together with toPreset it says where to write.
    // parseOptions has refused -o and --scene together, so at most one of them holds.
    std::optional<SceneShader> scene;
    const bool toPreset = !o.output.empty();
    if (toPreset) {
        std::error_code ec;
        if (fs::exists(o.output, ec)) {
            // An existing preset is read in full, so that its other channels and keys are still
            // there when the file is written again.
            Result<SettingsData> read = readPreset(o.output);
            if (!read) return fail(2, read.error());
            settings = std::move(read).value();
        } else {
            // A new preset has only the keys of the default settings, and checkKey below holds
            // --key to those as well.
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
        // Changes the settings in memory only; the files are still untouched if the --exact bound
        // fails below.
        applyImport(import, o.channel, settings.keys[static_cast<std::size_t>(o.key)]);
    }
    // A tolerance of 1e-9 for rounding; a NaN compares as beyond any bound.
    const bool withinBound = !o.exact || import.color.worst <= *o.exact + 1e-9;
    // Stays empty when no target was written, and the report is given it either way.
    std::string written;
    if (withinBound && toPreset) {
        if (Result<void> w = writePreset(o.output, settings); !w) return fail(1, w.error());
        written = o.output;
    } else if (withinBound && scene) {
        // May name the preset file a shader refers to rather than the scene, so the path returned
        // is reported instead of o.scene.
        Result<std::string> w = writeSceneShader(*scene, settings, o.scene);
        if (!w) return fail(1, w.error());
        written = *w;
    }

    // The last field has three states: no value when --exact was not given, otherwise whether the
    // fit kept within the bound.
    const ImportReport report{o.file, *source, import, written,
                              o.exact ? std::optional<bool>(withinBound) : std::nullopt};
    const std::string said = o.json ? importReportJson(report) : importReportText(report);
    // The report is printed even when the bound was missed, so that the caller can see by how
    // much; the exit code follows further down.
    std::fwrite(said.data(), 1, said.size(), stdout);
    // The pictures and readings of an import that --exact refused are not written either.
    if (!o.compare.empty() && withinBound) {
        if (Result<void> w = writePng(comparison(*source, import), o.compare); !w)
            return fail(1, w.error());
        // With --json standard output holds the report alone: extra lines would break a reader
        // that parses it. The same goes for the reading below.
        if (!o.json)
            std::printf("%s\nwrote %s\n", compareLegend, escapeControls(o.compare).c_str());
    }
    if (!o.reading.empty() && withinBound) {
        if (Result<void> w = writeFile(o.reading, readingCsv(*source, o.entries)); !w)
            return fail(1, w.error());
        if (!o.json) std::printf("wrote %s\n", escapeControls(o.reading).c_str());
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
        // Only the settings are wanted; the target is dropped at the end of this block and nothing
        // is written back to the scene.
        Result<SceneShader> target = sceneShader(o.file, o.surface, o.shader, settings);
        if (!target) return fail(2, target.error());
    } else {
        Result<SettingsData> read = readPreset(o.file);
        if (!read) return fail(2, read.error());
        settings = std::move(read).value();
    }
    if (Result<void> k = checkKey(settings, o.key, o.file); !k) return fail(2, k.error());
    // The last argument is a name made from the input's stem and the channel: "art/sky.tnx" with
    // the channel color gives "sky-color".
    const Exported exported =
        exportGradientFile(settings.keys[static_cast<std::size_t>(o.key)], o.channel, format,
                           fs::path(o.file).stem().string() + "-" +
                               names::channels[static_cast<std::size_t>(o.channel)]);
    if (exported.bytes.empty()) return fail(1, Error{o.output, "", "the PNG could not be made"});
    const base::files::WriteRule rule = format == "png" ? pictureRule() : base::files::WriteRule{};
    if (Result<void> w = writeFile(o.output, exported.bytes, rule); !w) return fail(1, w.error());
    // The notes come after the write, so a failed export prints only its error.
    for (const std::string &note : exported.notes)
        std::printf("%s\n", note.c_str());
    std::printf("wrote %s\n", escapeControls(o.output).c_str());
    return 0;
}

} // namespace

int runGradient(std::span<const std::string_view> args) {
    const Result<Options> options = parseOptions(args);
    // The help text is passed twice, as the text for --help and as what follows a usage error. It
    // must run before options is dereferenced, since a failed parse holds no options, and a call
    // for help may have no verb.
    if (const std::optional<int> code =
            preamble({"tintaro-host gradient", gradientUsage, gradientUsage}, options))
        return *code;
    // parseOptions lets only import and export through, so anything but import is export here.
    return options->verb == "import" ? runImport(*options) : runExport(*options);
}

} // namespace tintaro::host
