// Checks a shader module against the host contract, each check in a child
// process of its own, and reports every check by name.
//
//   Options options{"build/release/tintaro.p"};
//   options.seed = 7;
//   const Report report = validate(options, selectChecks(only, exclude));
//   printHuman(report, stdout);   // or reportJson(report).dump(2)
//   return exitCode(report);
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/errors/result.h"
#include "host/loader/module_checks.h"

namespace tintaro::host::validator {

enum class Status { passed, failed, crashed, timedOut, skipped, info };
const char *statusWord(Status status); // "PASSED", "FAILED", ...

// A measured figure, shown by informational checks.
struct Figure {
    std::string name;
    double value = 0;
    std::string unit;
};

// What a check finds, in the child that runs it.
struct Verdict {
    Status status = Status::passed;
    std::string reason; // one line; empty when passed
    std::vector<Figure> figures;
};
inline Verdict passed() { return {}; }
inline Verdict failed(std::string reason) { return {Status::failed, std::move(reason), {}}; }
inline Verdict skipped(std::string reason) { return {Status::skipped, std::move(reason), {}}; }

// What every check is given.
struct CheckInput {
    std::string modulePath;
    uint64_t seed = 0; // the run's seed mixed with the check's name
};

struct Check {
    const char *name;    // group.name, matched by --only and --exclude
    const char *summary; // one line for --list
    Verdict (*run)(const CheckInput &input);
    bool informational = false;               // figures only: never passes or fails the run
    const ModuleCheck *loaderCheck = nullptr; // the loader's check this one runs, if any
    bool fileOnly = false;                    // reads the module's file and never loads it
};

// Every check in the order they run.
const std::vector<Check> &allChecks();

// An extended regular expression (POSIX) matched against check names; a
// match anywhere in the name will do.
class NamePattern {
  public:
    // The pattern, or an error saying why the text is no regular expression.
    static Result<NamePattern> compile(const std::string &text);
    bool matches(const std::string &name) const;

  private:
    explicit NamePattern(std::shared_ptr<const void> compiled) : compiled_(std::move(compiled)) {}
    std::shared_ptr<const void> compiled_; // a regex_t
};

// The checks whose name matches only (when given) and does not match
// exclude (when given).
std::vector<const Check *> selectChecks(const std::optional<NamePattern> &only,
                                        const std::optional<NamePattern> &exclude);

struct Options {
    std::string modulePath;
    uint64_t seed = 0;
    double timeoutSeconds = 20;
};

struct CheckReport {
    std::string name;
    bool informational = false;
    Status status = Status::passed;
    std::string reason;
    double seconds = 0;
    std::vector<Figure> figures;
};

struct Report {
    Options options;
    std::vector<CheckReport> checks;
};

// Runs each check in a child: CRASHED with the signal when the child dies,
// TIMEOUT when it outlives options.timeoutSeconds. The module is loaded once
// in a child first: when that times out or crashes, the first check that
// loads it says so and the others that load it are SKIPPED. Processes a
// check leaves running are killed, and reported after the checks as a
// FAILED check named isolation.processes. progress, when given, gets each
// report as soon as it is made.
Report validate(const Options &options, const std::vector<const Check *> &checks,
                void (*progress)(const CheckReport &, void *) = nullptr, void *context = nullptr);

// One line for a check: status, name, time, then reason or figures.
std::string checkLine(const CheckReport &check);
// The lines after the checks: the figures, the summary, then SUCCESS or FAILURE.
std::string summaryLines(const Report &report);
nlohmann::json reportJson(const Report &report);
// 0 when every check that counts passed or was skipped, else 1.
int exitCode(const Report &report);
bool succeeded(const Report &report);

} // namespace tintaro::host::validator
