// tintaro-host: a command-line stand-in for the renderer that loads tintaro.p.
#include <cstdio>
#include <string_view>
#include <vector>

#include "host/cli/arguments.h"
#include "host/cli/commands.h"
#include "host/errors/result.h"
#include "host/files/atomic_file.h"

namespace {

// Picks the subcommand named by the first argument and hands it the rest, with its return value
// becoming the process's exit code. Help and version requests are answered before the command
// table is searched, and a name not in the table ends in a usage error.
constexpr const char *usage =
    "usage: tintaro-host COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  info [MODULE]   load a shader module and check its descriptor and servers\n"
    "  render [SCENE]  render a scene (or the built-in demo) to PNG\n"
    "  preset ...      read, convert and write preset files\n"
    "  panel FILE      edit a scene's shader or a preset in the settings panel\n"
    "  validate MODULE check a shader module against the host contract\n"
    "  gradient ...    import gradient files into the spectrum, export them\n"
    "  studio SCENE    look development: the scene's render, its surfaces and panels\n"
    "  job ENGINE ...  write a render as a Slurm job array or an OpenJD template\n"
    "\n"
    "\n"
    "Options:\n"
    "  -h, --help, help   this text\n"
    "  -V, --version      the version\n"
    "\n"
    "Run 'tintaro-host COMMAND --help' for a command's options.\n";

// run takes the arguments after the command's name and returns the exit code.
struct Command {
    std::string_view name;
    int (*run)(std::span<const std::string_view>);
};

// The usage text above is not built from this table, so a command added here needs its line there
// too.
constexpr Command commands[] = {
    {"info", tintaro::host::runInfo},         {"render", tintaro::host::runRender},
    {"preset", tintaro::host::runPreset},     {"panel", tintaro::host::runPanel},
    {"validate", tintaro::host::runValidate}, {"gradient", tintaro::host::runGradient},
    {"studio", tintaro::host::runStudio},     {"job", tintaro::host::runJob},
};

} // namespace

int main(int argc, char **argv) {
    tintaro::host::ignoreFileSizeSignal(); // a write past ulimit -f fails with a message instead
    // The views point into argv, which outlives them; the program's own name is left out.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    // Has to come first: the args[0] reads below rely on an empty list having returned here.
    if (const std::optional<int> code = tintaro::host::helpFirst(args, usage, true)) return *code;
    if (args[0] == "--version" || args[0] == "-V") {
        std::printf("tintaro-host %s (shader module interface version 5)\n", TINTARO_VERSION);
        return 0;
    }
    // Names match whole and case-sensitively: for "render a.json", runRender gets just {"a.json"}.
    for (const Command &command : commands) {
        if (args[0] == command.name)
            return command.run(std::span<const std::string_view>(args).subspan(1));
    }
    return tintaro::host::usageError(
        {"tintaro-host", usage, usage},
        tintaro::host::failure("unknown command '" + std::string(args[0]) + "'"));
}
