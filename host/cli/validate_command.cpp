// tintaro-host validate: runs the plug-in checks on a module, each in a
// child process, and ends with SUCCESS or FAILURE.
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "host/cli/arguments.h"
#include "host/cli/commands.h"
#include "host/services/host_services.h"
#include "host/toolkit/toolkit.h"
#include "host/validator/panel_toolkit.h"
#include "host/validator/validator.h"

namespace tintaro::host {

namespace {

using namespace validator;

// The ranges and defaults are prose here; the limits themselves are tested in parseOptions, which
// has its own messages for them.
constexpr const char *validateUsage =
    "usage: tintaro-host validate MODULE [--json] [--only REGEX] [--exclude REGEX]\n"
    "                                    [--seed N] [--timeout SECONDS] [--list]\n"
    "\n"
    "Checks a shader module against the host contract: loading, descriptor and\n"
    "server table, server entry, instance lifecycle, saved state, flags,\n"
    "rendering and the interface server. Each check runs in a child process of\n"
    "its own, so a crash or a hang in the module is reported (CRASHED with the\n"
    "signal, TIMEOUT) and the run goes on.\n"
    "\n"
    "Options:\n"
    "  --json             print one JSON document instead of lines\n"
    "  --only REGEX       run only the checks whose name matches\n"
    "  --exclude REGEX    leave out the checks whose name matches\n"
    "  --seed N           seed of the random inputs (default: a new one, printed)\n"
    "  --timeout SECONDS  time allowed to each check (default 20)\n"
    "  --list             name the checks, one line each, and run nothing\n"
    "  -h, --help         this text\n"
    "\n"
    "Exit codes: 0 every check passed or was skipped, 1 a check failed, crashed\n"
    "or timed out, 2 bad arguments.\n";

// seeded tells a given --seed 0 from no seed at all, so that runValidate draws a random one only
// in the second case.
struct ValidateOptions {
    Options run;
    bool json = false, list = false, help = false, seeded = false;
    std::optional<NamePattern> only, exclude;
};

// The value after an option, as "--name VALUE" or "--name=VALUE".
std::optional<std::string_view> optionValue(std::span<const std::string_view> args, std::size_t &at,
                                            std::string_view name) {
    // Call it only where isOption holds for the same name. The "--name VALUE" form moves at on to
    // the value, so that the caller's loop does not read it again as an argument; with nothing
    // after the name the result is nullopt. For "--seed=7" the text after the sixth character and
    // the "=" is "7". "--only=" gives an empty value, which is not nullopt.
    const std::string_view arg = args[at];
    if (arg == name) {
        if (at + 1 >= args.size()) return std::nullopt;
        return args[++at];
    }
    return arg.substr(name.size() + 1);
}

// The character after the name has to be "=": "--seed=7" is the option --seed, "--seeds" is not.
// The size is tested first, so that the index stays within the argument.
bool isOption(std::string_view arg, std::string_view name) {
    return arg == name ||
           (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
}

// Reads the arguments from left to right and stops at the first bad one. --help does not end the
// reading, so a bad argument after it is still an error. A repeated option keeps its last value.
Result<ValidateOptions> parseOptions(std::span<const std::string_view> args) {
    ValidateOptions options;
    std::optional<std::string> module;
    for (std::size_t at = 0; at < args.size(); ++at) {
        const std::string_view arg = args[at];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--list") {
            options.list = true;
        } else if (isOption(arg, "--only") || isOption(arg, "--exclude")) {
            const bool only = isOption(arg, "--only");
            const char *name = only ? "--only" : "--exclude";
            const std::optional<std::string_view> value = optionValue(args, at, name);
            if (!value) return failure(std::string(name) + " needs a regular expression");
            Result<NamePattern> pattern = NamePattern::compile(std::string(*value));
            if (!pattern) return failure(std::string(name) + ": " + pattern.error().message);
            (only ? options.only : options.exclude) = std::move(pattern).value();
        } else if (isOption(arg, "--seed")) {
            const std::optional<std::string_view> value = optionValue(args, at, "--seed");
            uint64_t seed = 0;
            // from_chars takes neither a sign nor leading blanks for an unsigned number, and end
            // must reach the end of the value, so "-1", " 7" and "12x" are refused.
            // 18446744073709551616 is one past the range and comes back as an error as well.
            const auto [end, error] =
                value ? std::from_chars(value->data(), value->data() + value->size(), seed)
                      : std::from_chars_result{nullptr, std::errc::invalid_argument};
            if (!value || error != std::errc() || end != value->data() + value->size())
                return failure("--seed needs a whole number from 0 to 18446744073709551615");
            options.run.seed = seed;
            options.seeded = true;
        } else if (isOption(arg, "--timeout")) {
            const std::optional<std::string_view> value = optionValue(args, at, "--timeout");
            double seconds = 0;
            const auto [end, error] =
                value ? std::from_chars(value->data(), value->data() + value->size(), seconds)
                      : std::from_chars_result{nullptr, std::errc::invalid_argument};
            // from_chars also reads "nan" and "inf". Written as !(seconds > 0), the test refuses
            // NaN, for which each comparison is false; infinity falls to the upper bound of one
            // day.
            if (!value || error != std::errc() || end != value->data() + value->size() ||
                !(seconds > 0) || seconds > 86400)
                return failure("--timeout needs a number of seconds above 0, at most 86400");
            options.run.timeoutSeconds = seconds;
        } else if (arg.starts_with("-") || module) {
            // Takes in unknown options, a second module, and a switch with a value such as
            // "--json=1", as switches match only in full. A module whose name begins with "-" can
            // be given as "./-name".
            return failure("unexpected argument '" + std::string(arg) + "'");
        } else {
            module = std::string(arg);
        }
    }
    if (!module && !options.list && !options.help) return failure("no MODULE given");
    options.run.modulePath = module.value_or("");
    return options;
}

// Flushed after each line, so that a reader on a pipe or in a log sees a check as soon as it is
// reported rather than when the buffer fills.
void printCheck(const CheckReport &check, void *) {
    std::printf("%s\n", checkLine(check).c_str());
    std::fflush(stdout);
}

void printProgress(const CheckReport &check, void *) {
    std::fprintf(stderr, "%s\n", checkLine(check).c_str());
}

// The host's toolkit for the panel checks: each panel closes at once through
// a one-step script; opened panels are counted as the toolkit reports them.
class ScriptedToolkit final : public validator::PanelToolkit, toolkit::Client {
  public:
    // The returned object refers to session_, so it must not outlive this toolkit.
    std::unique_ptr<Serving> serve(HostServices &host) override {
        return std::make_unique<ServedHere>(host, session_);
    }
    // The session takes over the script, which answers "ok" or "cancel". A script that cannot be
    // made is returned as an error and leaves the session as it was.
    Result<void> closeNextPanel(bool confirm) override {
        Result<std::unique_ptr<toolkit::FrontEnd>> script =
            toolkit::scriptFrontEnd(confirm ? "ok" : "cancel", "validate");
        if (!script) return script.error();
        return session_.use(std::move(*script));
    }
    int panelsOpened() const override { return opened_; }

  private:
    struct ServedHere final : Serving {
        ServedHere(HostServices &host, toolkit::Session &session) : served(host, session) {}
        toolkit::Served served;
    };

    void opened(toolkit::Panel &) override { ++opened_; }

    // Declared before session_, so that the count is already 0 when session_ is built with a
    // pointer to this object.
    int opened_ = 0;
    toolkit::Session session_{{}, this};
};

} // namespace

// Ends with 2 for bad arguments, an empty selection or a module path that is no regular file, and
// otherwise with the code exitCode draws from the report.
int runValidate(std::span<const std::string_view> args) {
    Result<ValidateOptions> parsed = parseOptions(args);
    if (const std::optional<int> code =
            preamble({"tintaro-host validate", validateUsage, validateUsage}, parsed))
        return *code;
    ValidateOptions &options = *parsed;
    // The panel checks drive the host's own toolkit, its scripted front end.
    ScriptedToolkit scripted;
    // The validator keeps a plain pointer to scripted. unused is declared after scripted and so
    // destroyed before it, which clears the pointer on each return below while the toolkit still
    // exists.
    validator::usePanelToolkit(&scripted);
    struct Unused {
        ~Unused() { validator::usePanelToolkit(nullptr); }
    } const unused;
    // Selected before --list is looked at, so the list shows what --only and --exclude leave. A
    // list with no match prints nothing and still ends with 0.
    const std::vector<const Check *> checks = selectChecks(options.only, options.exclude);
    if (options.list) {
        for (const Check *check : checks)
            std::printf("%-28s %s\n", check->name, check->summary);
        return 0;
    }
    if (checks.empty()) {
        std::fprintf(stderr, "tintaro-host validate: no check matches --only and --exclude\n");
        return 2;
    }
    struct stat status {};
    // Tested once up front, so that a mistyped path is one bad argument instead of a failure in
    // check after check. stat follows symbolic links, so a link to a module file is accepted; a
    // folder is not.
    if (::stat(options.run.modulePath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        std::fprintf(stderr, "tintaro-host validate: '%s' is not a module file\n",
                     escapeControls(options.run.modulePath).c_str());
        return 2;
    }
    // Drawn once for the whole run and printed below, so that a run with a random seed can be
    // repeated with --seed.
    if (!options.seeded) options.run.seed = std::random_device{}();

    if (options.json) {
        // Standard output is the document alone; a terminal watching sees progress.
        const Report report =
            validate(options.run, checks, isatty(STDERR_FILENO) == 1 ? printProgress : nullptr);
        std::printf("%s\n", reportJson(report).dump(2).c_str());
        return exitCode(report);
    }
    std::printf("validating %s\nseed %llu (repeat with --seed %llu), timeout %g s per check\n",
                escapeControls(options.run.modulePath).c_str(),
                static_cast<unsigned long long>(options.run.seed),
                static_cast<unsigned long long>(options.run.seed), options.run.timeoutSeconds);
    const Report report = validate(options.run, checks, printCheck, nullptr);
    std::fputs(summaryLines(report).c_str(), stdout);
    return exitCode(report);
}

} // namespace tintaro::host
