/*
 * Runs the chosen checks one after another, each in a child process, and builds a report from what
 * comes back. The child writes its verdict as JSON text and the parent reads it again; when a
 * child ends without a verdict, the way it ended decides the status. validate first tries loading
 * the module once in a child of its own, so that a module which cannot survive this does not cost
 * every check the same failure. The functions at the end turn the finished Report into lines, JSON
 * and an exit code, and all of them take success from succeeded.
 */
#include "host/validator/validator.h"

#include <regex.h>

#include <algorithm>
#include <cstdio>

#include "host/process/child.h"
#include "host/validator/child_process.h"
#include "host/validator/session.h"

namespace tintaro::host::validator {

namespace {

using nlohmann::json;

// FNV-1a, so that each check draws its own numbers whatever else runs.
uint64_t nameHash(const char *name) {
    uint64_t hash = 0xcbf29ce484222325ull;
    // The cast matters where char is signed: a byte above 127 would otherwise be sign-extended and
    // change the upper bits too. The product wraps modulo 2^64, as unsigned arithmetic does.
    for (const char *c = name; *c != '\0'; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 0x100000001b3ull;
    return hash;
}

// decodeVerdict searches this list to turn a word back into a status, and summaryLines takes the
// size of its tally from it. A new status has to be added here, or a child that reports it would
// be decoded as crashed.
const Status statuses[] = {Status::passed,   Status::failed,  Status::crashed,
                           Status::timedOut, Status::skipped, Status::info};

// Names and reasons may quote the module's bytes; JSON holds UTF-8 alone.
json figuresJson(const std::vector<Figure> &figures) {
    // Starts as an array so that a verdict without figures gives [] and not null.
    json list = json::array();
    for (const Figure &figure : figures)
        list.push_back({{"name", validUtf8(figure.name)},
                        {"value", figure.value},
                        {"unit", validUtf8(figure.unit)}});
    return list;
}

std::string encodeVerdict(const Verdict &verdict) {
    // Status travels as its word from statusWord, which decodeVerdict compares again. The texts go
    // through validUtf8 first because dump throws on a string that is not valid UTF-8, and the
    // verdict would then be lost.
    return json{{"status", statusWord(verdict.status)},
                {"reason", validUtf8(verdict.reason)},
                {"figures", figuresJson(verdict.figures)}}
        .dump();
}

// The verdict a child sent back; a damaged one counts as a crash.
Verdict decodeVerdict(const std::string &text) {
    // With the last argument false a syntax error gives a discarded value instead of an exception,
    // so broken text from one child cannot end the whole run.
    const json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return {Status::crashed, "the check sent back a damaged result", {}};
    Verdict verdict;
    // A missing status or an unknown word matches nothing in the loop and leaves this value in
    // place.
    verdict.status = Status::crashed;
    for (Status status : statuses)
        if (parsed.value("status", "") == statusWord(status)) verdict.status = status;
    verdict.reason = parsed.value("reason", "");
    for (const json &figure : parsed.value("figures", json::array()))
        verdict.figures.push_back(
            {figure.value("name", ""), figure.value("value", 0.0), figure.value("unit", "")});
    return verdict;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

std::string figureText(const Figure &figure) {
    char value[48];
    // Four significant digits, whatever the size: 1234567 becomes "1.235e+06" and 0.5 stays "0.5".
    std::snprintf(value, sizeof value, "%.4g", figure.value);
    return figure.name + " " + value + " " + figure.unit;
}

// What ended a child that sent nothing back, as the rest of a sentence.
std::string abnormalEnd(const ChildOutcome &outcome, double timeoutSeconds) {
    switch (outcome.ending) {
    case ChildOutcome::Ending::signalled:
        return "killed by " + process::signalName(outcome.signal);
    case ChildOutcome::Ending::exited:
        // A real exit status lies between 0 and 255, so a negative one is free to mean that no
        // child ran the check.
        return outcome.exitStatus < 0
                   ? "the check could not be started in a child process"
                   : "the child ended with exit status " + std::to_string(outcome.exitStatus) +
                         " before it finished (see standard error for a report)";
    case ChildOutcome::Ending::timedOut:
        return "still running after " + secondsText(timeoutSeconds);
    // A finished child has sent its verdict and needs no such sentence; the result is then empty.
    case ChildOutcome::Ending::finished:
        break;
    }
    return {};
}

Status abnormalStatus(const ChildOutcome &outcome) {
    return outcome.ending == ChildOutcome::Ending::timedOut ? Status::timedOut : Status::crashed;
}

// The outcome goes back to the caller as well, because validate still needs its counts of
// processes left running, which the report does not hold.
CheckReport runOne(const Options &options, const Check &check, ChildOutcome &outcome) {
    // Mixing the name into the seed gives each check its own sequence, which stays the same when
    // other checks are added or left out. Repeating a run takes the same seed and the same check
    // name.
    const CheckInput input{options.modulePath, options.seed ^ nameHash(check.name)};
    // check.run is called in the child, so what it changes in memory is gone afterwards; the
    // encoded verdict is all it hands over.
    outcome = runInChild([&] { return encodeVerdict(check.run(input)); }, options.timeoutSeconds);
    CheckReport report{check.name, check.informational, Status::crashed, {}, outcome.seconds, {}};
    if (outcome.ending == ChildOutcome::Ending::finished) {
        Verdict verdict = decodeVerdict(outcome.message);
        report.status = verdict.status;
        report.reason = std::move(verdict.reason);
        report.figures = std::move(verdict.figures);
    } else {
        report.status = abnormalStatus(outcome);
        report.reason = abnormalEnd(outcome, options.timeoutSeconds);
    }
    return report;
}

// Loads the module in a child, as every check but the file's does first; a
// finished child, whatever dlopen said, leaves the checks to say it.
ChildOutcome loadOnce(const Options &options) {
    return runInChild(
        [&] {
            // The result is dropped and the handle never closed: the child ends right after, and
            // what counts is whether it got past the load.
            openRaw(options.modulePath);
            return std::string("loaded");
        },
        options.timeoutSeconds);
}

// The processes each child left running, for the isolation report.
struct Leftovers {
    std::string name; // the check's, or "loading"
    int running = 0, escaped = 0;
};

void noteLeftovers(std::vector<Leftovers> &list, const std::string &name,
                   const ChildOutcome &outcome) {
    // Entries with nothing left running are not stored, so the size of the list is the number of
    // children that left something behind.
    if (outcome.leftRunning > 0) list.push_back({name, outcome.leftRunning, outcome.escaped});
}

// Expects a list that is not empty. The entries {loading, 1, 0} and {save, 3, 2} give "2 checks
// left processes running, killed since: loading (1), save (3, 2 of them out of its process
// group)".
CheckReport isolationReport(const std::vector<Leftovers> &list) {
    std::string reason = std::to_string(list.size()) + (list.size() == 1 ? " check" : " checks") +
                         " left processes running, killed since: ";
    // Keeps the line short: of seven entries five are named and ", ..." follows, while the number
    // at the start still says 7.
    constexpr std::size_t shown = 5;
    for (std::size_t i = 0; i < list.size() && i < shown; ++i) {
        const Leftovers &left = list[i];
        reason += (i == 0 ? "" : ", ") + left.name + " (" + std::to_string(left.running);
        if (left.escaped > 0)
            reason += ", " + std::to_string(left.escaped) + " of them out of its process group";
        reason += ")";
    }
    if (list.size() > shown) reason += ", ...";
    // Not informational and failed, so a process left behind makes the whole run a failure even
    // when every check passed.
    return {"isolation.processes", false, Status::failed, reason, 0, {}};
}

// Checks that count towards SUCCESS or FAILURE.
bool counts(const CheckReport &check) { return !check.informational; }

// Skipped and info are not bad, so a check that could not run does not turn the run into a
// failure.
bool bad(Status status) {
    return status == Status::failed || status == Status::crashed || status == Status::timedOut;
}

} // namespace

// These words are also the format between child and parent: decodeVerdict finds the status by
// comparing them, so they must differ from each other.
const char *statusWord(Status status) {
    switch (status) {
    case Status::passed:
        return "PASSED";
    case Status::failed:
        return "FAILED";
    case Status::crashed:
        return "CRASHED";
    case Status::timedOut:
        return "TIMEOUT";
    case Status::skipped:
        return "SKIPPED";
    case Status::info:
        return "INFO";
    }
    return "?";
}

Result<NamePattern> NamePattern::compile(const std::string &text) {
    auto compiled = std::make_unique<regex_t>();
    // REG_NOSUB drops the positions of matches, since matches needs just a yes or no.
    if (const int error = regcomp(compiled.get(), text.c_str(), REG_EXTENDED | REG_NOSUB);
        error != 0) {
        char why[256];
        regerror(error, compiled.get(), why, sizeof why);
        return failure("bad regular expression '" + text + "': " + why);
    }
    // Copies of a NamePattern share one compiled expression, freed with the last of them. The
    // pointer is held as void, so the deleter has to restore the type; regfree releases what
    // regcomp allocated inside before delete frees the structure itself.
    return NamePattern(std::shared_ptr<const void>(compiled.release(), [](const void *pattern) {
        auto *owned = static_cast<regex_t *>(const_cast<void *>(pattern));
        regfree(owned);
        delete owned;
    }));
}

bool NamePattern::matches(const std::string &name) const {
    // regexec returns 0 for a match. The expression may match anywhere in the name: "save" also
    // selects a longer name containing it, while "^save$" takes that name alone.
    return regexec(static_cast<const regex_t *>(compiled_.get()), name.c_str(), 0, nullptr, 0) == 0;
}

// A name that both patterns match is left out, and without patterns every check is taken. The
// order is that of allChecks. The pointers refer to its elements, so these must outlive the
// selection.
std::vector<const Check *> selectChecks(const std::optional<NamePattern> &only,
                                        const std::optional<NamePattern> &exclude) {
    std::vector<const Check *> chosen;
    for (const Check &check : allChecks()) {
        if (only && !only->matches(check.name)) continue;
        if (exclude && exclude->matches(check.name)) continue;
        chosen.push_back(&check);
    }
    return chosen;
}

Report validate(const Options &options, const std::vector<const Check *> &checks,
                void (*progress)(const CheckReport &, void *), void *context) {
    // Made before the first fork and held until the function returns, so it covers the trial load
    // and every check.
    const OrphanReaper reaper;
    Report report{options, {}};
    std::vector<Leftovers> leftovers;
    const auto add = [&](CheckReport check) {
        report.checks.push_back(std::move(check));
        // The reference passed on is good for the duration of the call; the next push_back may
        // move the reports elsewhere.
        if (progress != nullptr) progress(report.checks.back(), context);
    };
    // A constructor that hangs or crashes costs one timeout, reported once.
    std::optional<ChildOutcome> loading;
    std::string loadingReported; // the check that reported it
    // When every chosen check reads just the file, the module is not loaded at all, and the trial
    // load is saved.
    if (std::any_of(checks.begin(), checks.end(), [](const Check *c) { return !c->fileOnly; })) {
        loading = loadOnce(options);
        noteLeftovers(leftovers, "loading", *loading);
        // From here on a value in loading means that the trial load failed. A load that dlopen
        // refused in good order counts as finished, and the checks then run and report it
        // themselves.
        if (loading->ending == ChildOutcome::Ending::finished) loading.reset();
    }
    for (const Check *check : checks) {
        if (loading && !check->fileOnly) {
            const std::string end = abnormalEnd(*loading, options.timeoutSeconds);
            // The first check that needs the module carries the failure with its real status and
            // time; the later ones are skipped and name it. With a limit of 10 s and 20 such
            // checks, a constructor that hangs costs 10 s, not 200 s. Checks of the file alone
            // still run.
            if (loadingReported.empty()) {
                loadingReported = check->name;
                add({check->name,
                     check->informational,
                     abnormalStatus(*loading),
                     "loading the module: " + end,
                     loading->seconds,
                     {}});
            } else {
                std::string reason = "needs the module loaded, and loading it failed (";
                reason.append(end).append("; see ").append(loadingReported).append(")");
                add({check->name, check->informational, Status::skipped, reason, 0, {}});
            }
            continue;
        }
        ChildOutcome outcome;
        add(runOne(options, *check, outcome));
        noteLeftovers(leftovers, check->name, outcome);
    }
    // Comes last, when every child has been counted, and just when something was left running, so
    // the report may hold one entry more than there were checks.
    if (!leftovers.empty()) add(isolationReport(leftovers));
    return report;
}

std::string checkLine(const CheckReport &check) {
    char head[160];
    // Pads status and name to fixed columns and sets the time flush right, so that lines stand
    // under each other. A name too long for the buffer is cut off, not written past its end.
    std::snprintf(head, sizeof head, "%-8s %-28s %9s", statusWord(check.status), check.name.c_str(),
                  secondsText(check.seconds).c_str());
    std::string line = head;
    if (!check.reason.empty()) line += "  " + check.reason;
    // With a reason each figure follows a "; "; without one the first figure takes the two spaces
    // that would have led the reason.
    for (std::size_t i = 0; i < check.figures.size(); ++i)
        line += (i == 0 && check.reason.empty() ? "  " : "; ") + figureText(check.figures[i]);
    // Applied last, to the finished line, so that name, reason and figures are all covered.
    return escapeControls(line);
}

bool succeeded(const Report &report) {
    // A report without checks succeeds, as does one in which all were skipped.
    for (const CheckReport &check : report.checks)
        if (counts(check) && bad(check.status)) return false;
    return true;
}

int exitCode(const Report &report) { return succeeded(report) ? 0 : 1; }

std::string summaryLines(const Report &report) {
    int tally[std::size(statuses)] = {};
    int checks = 0;
    for (const CheckReport &check : report.checks) {
        if (!counts(check)) continue;
        ++checks;
        // The status value is the index, so the format below relies on the enum starting with
        // passed, failed, crashed, timedOut and skipped in this order. A counted check with status
        // info raises the total but appears in none of the five columns.
        ++tally[static_cast<int>(check.status)];
    }
    std::string text;
    char line[256];
    std::snprintf(line, sizeof line,
                  "%d checks: %d passed, %d failed, %d crashed, %d timed out, %d skipped "
                  "(seed %llu)\n",
                  checks, tally[0], tally[1], tally[2], tally[3], tally[4],
                  static_cast<unsigned long long>(report.options.seed));
    text += line;
    text += succeeded(report) ? "SUCCESS\n" : "FAILURE\n";
    return text;
}

nlohmann::json reportJson(const Report &report) {
    json checks = json::array();
    json counted = {{"passed", 0}, {"failed", 0}, {"crashed", 0}, {"timedOut", 0}, {"skipped", 0}};
    // The same order as the status values, which serve as indexes here too; info is the sixth and
    // has no key, hence the test for index < 5.
    const char *keys[] = {"passed", "failed", "crashed", "timedOut", "skipped"};
    for (const CheckReport &check : report.checks) {
        checks.push_back({{"name", validUtf8(check.name)},
                          {"status", statusWord(check.status)},
                          {"reason", validUtf8(check.reason)},
                          {"seconds", check.seconds},
                          {"informational", check.informational},
                          {"figures", figuresJson(check.figures)}});
        const int index = static_cast<int>(check.status);
        // Informational checks appear in the list above but not in the summary, which thus agrees
        // with the numbers of summaryLines.
        if (counts(check) && index < 5) counted[keys[index]] = counted[keys[index]].get<int>() + 1;
    }
    return {{"module", validUtf8(report.options.modulePath)},
            {"seed", report.options.seed},
            {"timeoutSeconds", report.options.timeoutSeconds},
            {"checks", checks},
            {"summary", counted},
            {"result", succeeded(report) ? "SUCCESS" : "FAILURE"}};
}

} // namespace tintaro::host::validator
