// tintaro-host preset: shows preset files and converts them to and from JSON
// (the same schema as a scene's "settings"), so they can be read, compared
// and written as text.
#include <cstdio>
#include <fstream>
#include <string>

#include "host/cli/commands.h"
#include "host/renderer/json_text.h"
#include "host/renderer/preset_summary.h"
#include "host/renderer/settings_json.h"
#include "host/renderer/text_file.h"
#include "persist/format/preset_file.h"

namespace tintaro::host {
namespace {

constexpr const char *presetUsage =
    "usage: tintaro-host preset show FILE.tnx\n"
    "       tintaro-host preset to-json FILE.tnx [-o OUT.json]\n"
    "       tintaro-host preset from-json FILE.json -o OUT.tnx\n"
    "\n"
    "  show       print a readable summary of a preset\n"
    "  to-json    write a preset as JSON (to standard output without -o); every\n"
    "             field is kept, so from-json gives back the same bytes\n"
    "  from-json  write a preset from JSON; fields left out take the defaults\n"
    "\n"
    "Exit codes: 0 done, 1 cannot write, 2 bad arguments or input.\n";

struct PresetArgs {
    std::string input;
    std::string output;
    bool help = false;
};

// One input path and an optional -o PATH; false with a message on anything else.
bool parseArgs(std::span<const std::string_view> args, PresetArgs &out) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            out.help = true;
        } else if (args[i] == "-o" || args[i] == "--output") {
            if (i + 1 >= args.size())
                return std::fputs("tintaro-host preset: -o needs a path\n", stderr), false;
            out.output = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            std::fprintf(stderr, "tintaro-host preset: unknown option '%.*s'\n",
                         static_cast<int>(args[i].size()), args[i].data());
            return false;
        } else if (out.input.empty()) {
            out.input = args[i];
        } else {
            return std::fputs("tintaro-host preset: more than one input file\n", stderr), false;
        }
    }
    if (!out.help && out.input.empty())
        return std::fputs("tintaro-host preset: no input file\n", stderr), false;
    return true;
}

bool readPreset(const std::string &path, SettingsData &settings) {
    std::string error;
    if (format::readPresetFile(path, settings, error)) return true;
    std::fprintf(stderr, "tintaro-host preset: %s\n", error.c_str());
    return false;
}

int show(const PresetArgs &args) {
    SettingsData settings;
    if (!readPreset(args.input, settings)) return 2;
    std::fputs(settingsSummary(settings).c_str(), stdout);
    return 0;
}

int toJson(const PresetArgs &args) {
    SettingsData settings;
    if (!readPreset(args.input, settings)) return 2;
    const std::string text = readableJson(settingsToJson(settings));
    if (args.output.empty()) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    std::ofstream file(args.output, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        std::fprintf(stderr, "tintaro-host preset: cannot write '%s'\n", args.output.c_str());
        return 1;
    }
    return 0;
}

int fromJson(const PresetArgs &args) {
    if (args.output.empty()) {
        std::fputs("tintaro-host preset: from-json needs -o OUT.tnx\n", stderr);
        return 2;
    }
    std::string text, error;
    if (!readTextFile(args.input, text, error)) {
        std::fprintf(stderr, "tintaro-host preset: %s\n", error.c_str());
        return 2;
    }
    SettingsData settings;
    try {
        const Json root = parseJsonText(text);
        settings = settingsFromJson(JsonAt(root, ""));
    } catch (const InputError &e) {
        std::fprintf(stderr, "tintaro-host preset: %s: %s\n", args.input.c_str(),
                     e.describe().c_str());
        return 2;
    }
    if (!format::writePresetFile(args.output, settings, error)) {
        std::fprintf(stderr, "tintaro-host preset: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

struct Subcommand {
    std::string_view name;
    int (*run)(const PresetArgs &);
};

constexpr Subcommand subcommands[] = {{"show", show}, {"to-json", toJson}, {"from-json", fromJson}};

} // namespace

int runPreset(std::span<const std::string_view> args) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(presetUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    for (const Subcommand &sub : subcommands) {
        if (args[0] != sub.name) continue;
        PresetArgs parsed;
        if (!parseArgs(args.subspan(1), parsed)) {
            std::fputs(presetUsage, stderr);
            return 2;
        }
        if (parsed.help) {
            std::fputs(presetUsage, stdout);
            return 0;
        }
        return sub.run(parsed);
    }
    std::fprintf(stderr, "tintaro-host preset: unknown subcommand '%.*s'\n%s",
                 static_cast<int>(args[0].size()), args[0].data(), presetUsage);
    return 2;
}

} // namespace tintaro::host
