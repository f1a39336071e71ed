// tintaro-host preset: shows preset files and converts them to and from JSON
// (the same schema as a scene's "settings"), so they can be read, compared
// and written as text.
#include <cerrno>
#include <cstdio>
#include <string>

#include "host/cli/arguments.h"
#include "host/cli/commands.h"
#include "host/cli/preset_summary.h"
#include "host/files/atomic_file.h"
#include "host/scene/json_text.h"
#include "host/scene/preset_io.h"
#include "host/scene/settings_json.h"
#include "host/scene/text_file.h"

namespace tintaro::host {
namespace {

// Shown when help is asked for before any subcommand, and again when the subcommand is unknown.
// The exit codes listed are the ones the handlers below pass to fail, so the two have to change
// together.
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
    "Envelopes hold up to 1,048,576 keys of finite numbers at distinct times;\n"
    "from-json, to-json and render accept the same. Files are replaced whole:\n"
    "links are followed, modes kept, read-only files refused.\n"
    "\n"
    "Run 'tintaro-host preset SUBCOMMAND --help' for one of them.\n"
    "Exit codes: 0 done, 1 cannot write, 2 bad arguments or input.\n";

constexpr const char *showUsage =
    "usage: tintaro-host preset show FILE.tnx\n"
    "\n"
    "Prints a readable summary of the preset: the overall settings, one line per\n"
    "channel, the envelopes and the active points of every spectrum of each key.\n"
    "\n"
    "Exit codes: 0 done, 2 bad arguments or input.\n";

constexpr const char *toJsonUsage =
    "usage: tintaro-host preset to-json FILE.tnx [-o OUT.json]\n"
    "\n"
    "Writes the preset as JSON, the same schema as a scene's \"settings\"\n"
    "(docs/scenes.md), to OUT.json or to standard output. Every field is kept,\n"
    "so from-json gives back the same bytes.\n"
    "\n"
    "  -o, --output PATH  the JSON file to write (replaced whole)\n"
    "\n"
    "Exit codes: 0 done, 1 cannot write, 2 bad arguments or input.\n";

constexpr const char *fromJsonUsage =
    "usage: tintaro-host preset from-json FILE.json -o OUT.tnx\n"
    "\n"
    "Writes a preset from JSON settings; fields left out take the defaults, and\n"
    "values outside their ranges are kept, with a warning.\n"
    "\n"
    "  -o, --output PATH  the preset file to write (replaced whole)\n"
    "\n"
    "Exit codes: 0 done, 1 cannot write, 2 bad arguments or input.\n";

// Filled by parseArgs and handed to each handler. An empty output means that no -o came: toJson
// then prints to standard output, while fromJson refuses to run.
struct PresetArgs {
    std::string input;
    std::string output;
    bool help = false;
};

// The order matters: help has to stay first, because parseArgs offers only the first entry to a
// subcommand that takes no output.
constexpr OptionDef presetOptionDefs[] = {{"help", 'h', false}, {"output", 'o', true}};

// One input path and an optional -o PATH.
Result<PresetArgs> parseArgs(std::span<const std::string_view> args, bool takesOutput) {
    // For show the span is cut to one entry, so -o is not among the options it is split with.
    const Result<std::vector<Argument>> split = splitArguments(
        args, takesOutput ? std::span(presetOptionDefs) : std::span(presetOptionDefs, 1));
    if (!split) return split.error();
    PresetArgs out;
    for (const Argument &arg : *split) {
        // Whatever is neither option counts as the input path. An empty input marks that none has
        // been seen yet, so in "show a.tnx b.tnx" the second path is the error. A repeated -o
        // overwrites the earlier one.
        if (arg.option == "help")
            out.help = true;
        else if (arg.option == "output")
            out.output = arg.value;
        else if (out.input.empty())
            out.input = arg.value;
        else
            return failure("more than one input file");
    }
    // "show --help" has no input and must still parse, so that runPreset can get as far as
    // preamble with help set.
    if (!out.help && out.input.empty()) return failure("no input file");
    return out;
}

// Prints the error; returns code.
int fail(int code, const Error &error) {
    // Errors go to stderr, which keeps them out of the JSON that to-json may be sending to
    // standard output.
    std::fprintf(stderr, "tintaro-host preset: %s\n", describe(error).c_str());
    return code;
}

int show(const PresetArgs &args) {
    const Result<SettingsData> settings = readPreset(args.input);
    if (!settings) return fail(2, settings.error());
    std::fputs(settingsSummary(*settings).c_str(), stdout);
    return 0;
}

int toJson(const PresetArgs &args) {
    const Result<SettingsData> settings = readPreset(args.input);
    if (!settings) return fail(2, settings.error());
    // The whole text is built before the output is touched, so an unreadable preset ends with code
    // 2 and leaves an existing OUT.json as it was.
    const std::string text = readableJson(settingsToJson(*settings));
    // Here standard output carries the JSON alone; the "wrote" line is left out so that the result
    // can be piped into a parser.
    if (args.output.empty()) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    if (const Result<void> written = writeFile(args.output, text); !written)
        return fail(1, written.error());
    std::printf("wrote %s\n", escapeControls(args.output).c_str());
    return 0;
}

int fromJson(const PresetArgs &args) {
    // Checked before the input is read, so a missing -o is reported even when FILE.json cannot be
    // opened.
    if (args.output.empty()) return fail(2, failure("from-json needs -o OUT.tnx"));
    const Result<std::string> text = readTextFile(args.input);
    if (!text) return fail(2, text.error());
    std::vector<Error> warnings;
    const Result<SettingsData> settings = settingsFromJsonText(*text, args.input, &warnings);
    if (!settings) return fail(2, settings.error());
    // Reached only once the settings have parsed; otherwise the error alone is printed. Warnings
    // come before the write and do not change the exit code, so a preset with odd values is still
    // written and returns 0.
    for (const Error &warning : warnings)
        std::fprintf(stderr, "tintaro-host preset: warning: %s\n", describe(warning).c_str());
    if (const Result<void> written = writePreset(args.output, *settings); !written)
        return fail(1, written.error());
    std::printf("wrote %s\n", escapeControls(args.output).c_str());
    return 0;
}

// One row of the dispatch table. takesOutput decides whether parseArgs accepts -o, and usage is
// the text for this subcommand alone.
struct Subcommand {
    std::string_view name;
    // Called with arguments that parsed without error, so the input path is not empty unless help
    // was asked for.
    int (*run)(const PresetArgs &);
    const char *usage;
    bool takesOutput;
};

// A new subcommand needs a row here and, separately, its lines in presetUsage, which is not built
// from this table.
constexpr Subcommand subcommands[] = {{"show", show, showUsage, false},
                                      {"to-json", toJson, toJsonUsage, true},
                                      {"from-json", fromJson, fromJsonUsage, true}};

} // namespace

int runPreset(std::span<const std::string_view> args) {
    // Has to come first: the loop below reads args[0] without checking the size, so an empty args
    // must be answered here.
    if (const std::optional<int> code = helpFirst(args, presetUsage, false)) return *code;
    for (const Subcommand &sub : subcommands) {
        if (args[0] != sub.name) continue;
        // The subcommand's own name is dropped, or it would be taken as the input path.
        const Result<PresetArgs> parsed = parseArgs(args.subspan(1), sub.takesOutput);
        const Usage usage{"tintaro-host preset", sub.usage,
                          "Run 'tintaro-host preset " + std::string(sub.name) +
                              " --help' for its usage.\n"};
        // Must run before parsed is dereferenced, since parsed may hold an error instead of
        // arguments. A returned code ends the command without running the handler.
        if (const std::optional<int> code = preamble(usage, parsed)) return *code;
        return sub.run(*parsed);
    }
    // Reached when no row matches. The comparison is exact, so "Show" is unknown too.
    return usageError({"tintaro-host preset", presetUsage, presetUsage},
                      failure("unknown subcommand '" + std::string(args[0]) + "'"));
}

} // namespace tintaro::host
