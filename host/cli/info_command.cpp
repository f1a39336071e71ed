// tintaro-host info: loads a shader module, checks it and drives one instance.
#include <cstdio>
#include <optional>
#include <string>

#include "host/cli/arguments.h"
#include "host/cli/commands.h"
#include "host/cli/default_module.h"
#include "host/loader/shader_server.h"

namespace tintaro::host {

namespace {

constexpr const char *infoUsage =
    "usage: tintaro-host info [MODULE]\n"
    "\n"
    "Loads MODULE, checks its descriptor and server table, enters its shader\n"
    "server against the stand-in host, and creates and destroys one instance.\n"
    "Prints what it found.\n"
    "\n"
    "The default MODULE is tintaro.p beside this program (in a build folder),\n"
    "else ../lib/tintaro/tintaro.p from its folder (where it is installed).\n"
    "\n"
    "Exit codes: 0 the module passed, 1 a failed check (with a one-line reason),\n"
    "2 bad arguments.\n";

// Returns the exit code for a failed check, so that a caller can report and leave in one
// statement. The reason is escaped because it may quote a path.
int fail(const std::string &reason) {
    std::fprintf(stderr, "tintaro-host info: %s\n", escapeControls(reason).c_str());
    return 1;
}

void printDescriptor(const std::string &path, const ModuleDescriptor &descriptor) {
    std::printf("module      %s\n", escapeControls(path).c_str());
    // The casts make the arguments match %llx and %llu whatever integer types the descriptor's
    // fields have.
    std::printf("descriptor  sync 0x%08llx, system version %llu, machine 0x%llx, startup %d\n",
                static_cast<unsigned long long>(descriptor.sync),
                static_cast<unsigned long long>(descriptor.sysVersion),
                static_cast<unsigned long long>(descriptor.machine), moduleStartupResult);
    std::puts("servers");
    // The table has no count: a row with a null entry ends it, and that row's names are not read.
    // A table without such a row would be read past its end.
    for (const ServerRecord *row = descriptor.servers; row->entry != nullptr; ++row)
        std::printf("  %-16s %s\n", escapeControls(row->className).c_str(),
                    escapeControls(row->name).c_str());
}

// Creates and destroys one instance through the server's operations.
bool exerciseInstance(const ShaderOps &ops) {
    // The instance goes back through the same ops table that made it, so the module releases what
    // it allocated. After a null result there is nothing to destroy.
    void *instance = ops.create();
    if (instance == nullptr) return false;
    ops.destroy(instance);
    return true;
}

struct InfoOptions {
    std::optional<std::string> module;
    bool help = false;
};

// Arguments are taken in order: help asked for before a second operand is given.
Result<InfoOptions> parseOptions(std::span<const std::string_view> args) {
    constexpr OptionDef defs[] = {{"help", 'h', false}};
    const Result<std::vector<Argument>> split = splitArguments(args, defs);
    if (!split) return split.error();
    InfoOptions options;
    for (const Argument &arg : *split) {
        if (arg.option == "help") {
            // Returning at once lets "--help a b" show the help, while "a b --help" fails on b
            // before help is reached.
            options.help = true;
            return options;
        }
        if (options.module) return failure("unexpected argument '" + arg.value + "'");
        options.module = arg.value;
    }
    return options;
}

} // namespace

int runInfo(std::span<const std::string_view> args) {
    const Result<InfoOptions> options = parseOptions(args);
    // A code from preamble ends the run here. The lines below dereference options, so they rely on
    // a failed parse having returned.
    if (const std::optional<int> code =
            preamble({"tintaro-host info", infoUsage, infoUsage}, options))
        return *code;
    // A MODULE given on the command line wins; the default path is worked out in either case, as
    // value_or evaluates its argument first.
    const std::string modulePath = options->module.value_or(defaultModulePath());
    const Result<ShaderServer> server = startShaderServer(modulePath);
    if (!server) return fail(describe(server.error()));
    printDescriptor(modulePath, server->module.descriptor());
    // This line is fixed text, not read from the server: reaching it means startShaderServer
    // succeeded. It has to be edited by hand if the interface version or the number of operations
    // changes.
    std::puts("shader      entered with interface version 1, ten operations filled");
    if (!exerciseInstance(server->ops)) return fail("the module's create returned no instance");
    std::puts("instance    created and destroyed");
    return 0;
}

} // namespace tintaro::host
