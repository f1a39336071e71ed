// tintaro-host validate as a user runs it: its output, JSON and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "host/validator/validator.h"

namespace tintaro::host::validator {
namespace {

// Runs the host program's validate command through a shell and judges it the way a script would,
// by its standard output and exit code. validateCommand builds the command line, reads the output
// to its end and then collects the exit status; the tests pass it fixture paths and options and
// search the text or parse it as JSON. Expected counts and names come from allChecks() as linked
// into this test, so the program and the test must be built from the same list of checks.
struct Ran {
    int code = -1;
    std::string out; // standard output only
};

// errors: where standard error goes, as the shell redirects it.
Ran validateCommand(const std::string &arguments, const std::string &errors = "2>/dev/null") {
    // The string is read by a shell, so callers quote patterns such as '^load\\.' themselves, and
    // a fixture path must hold no spaces or shell characters.
    const std::string command =
        std::string(TINTARO_HOST_PATH) + " validate " + arguments + " " + errors;
    Ran ran;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return ran;
    char buffer[4096];
    std::size_t got;
    // The output is drained before pclose waits: a program blocked on a full pipe would never
    // exit. The loop ends once every process holding the write end has closed it.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        ran.out.append(buffer, got);
    const int status = pclose(pipe);
    // A shell that did not start or did not exit normally gives -1, a code no test expects.
    ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

std::string fixture(const std::string &name) {
    return std::string(TINTARO_FIXTURE_DIR) + "/" + name + ".p";
}

// For "a\nSUCCESS\n" end is 9, the newline found before it is at 1, and the 7 characters from 2 on
// are returned. With no earlier newline, the whole text up to end is the last line.
std::string lastLine(const std::string &text) {
    const std::size_t end = text.size() - (text.ends_with('\n') ? 1 : 0);
    const std::size_t start = text.rfind('\n', end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - start - 1);
}

TEST(ValidateCommand, PrintsALinePerCheckTheSeedAndTheOutcome) {
    const Ran sound = validateCommand(fixture("shader_sound") + " --seed 42");
    EXPECT_EQ(sound.code, 0);
    EXPECT_NE(sound.out.find("seed 42"), std::string::npos);
    // The spaces around the name keep a longer name that contains it from counting as a match.
    for (const Check &check : allChecks())
        EXPECT_NE(sound.out.find(std::string(" ").append(check.name).append(" ")),
                  std::string::npos)
            << check.name;
    EXPECT_EQ(lastLine(sound.out), "SUCCESS");

    const Ran broken = validateCommand(fixture("shader_flags_toggle") + " --only flags");
    EXPECT_EQ(broken.code, 1);
    EXPECT_NE(broken.out.find("FAILED   flags.stable"), std::string::npos) << broken.out;
    EXPECT_EQ(lastLine(broken.out), "FAILURE");
    // A seed is chosen and shown when none is given.
    EXPECT_NE(broken.out.find("repeat with --seed "), std::string::npos);
}

TEST(ValidateCommand, JsonHoldsTheSameFacts) {
    const Ran ran =
        validateCommand(fixture("shader_crash_evaluate") + " --json --seed 7 --exclude figures");
    EXPECT_EQ(ran.code, 1);
    const nlohmann::json report = nlohmann::json::parse(ran.out); // throws when not JSON
    EXPECT_EQ(report["seed"], 7);
    EXPECT_EQ(report["result"], "FAILURE");
    EXPECT_EQ(report["module"], fixture("shader_crash_evaluate"));
    // The excluded pattern has to match exactly one check name, hence one less than the full list.
    ASSERT_EQ(report["checks"].size(), allChecks().size() - 1);
    int crashed = 0;
    for (const nlohmann::json &check : report["checks"]) {
        EXPECT_TRUE(check["seconds"].is_number());
        if (check["status"] == "CRASHED") {
            ++crashed;
            EXPECT_NE(check["reason"].get<std::string>().find("SIGSEGV"), std::string::npos);
        }
    }
    EXPECT_EQ(report["summary"]["crashed"], crashed);
    EXPECT_GT(crashed, 0);
    // The three counts must add up to the whole list, so a check that failed or timed out would
    // break the sum.
    EXPECT_EQ(report["summary"]["passed"].get<int>() + report["summary"]["skipped"].get<int>() +
                  crashed,
              static_cast<int>(report["checks"].size()));
}

TEST(ValidateCommand, ListNamesEveryCheckOnALine) {
    const Ran ran = validateCommand("--list");
    EXPECT_EQ(ran.code, 0);
    std::size_t lines = 0;
    for (char c : ran.out)
        lines += c == '\n';
    EXPECT_EQ(lines, allChecks().size());
    // --only narrows the listing as it narrows a run.
    EXPECT_EQ(validateCommand("--list --only '^load\\.'").out.find("descriptor."),
              std::string::npos);
}

// Exit code 2 is kept apart from the 1 of a failed check, so a script can tell a bad call from a
// bad module. Standard output stays empty, so a reader of the JSON never gets an error message in
// its place.
TEST(ValidateCommand, RefusesBadUsageWithExitCodeTwo) {
    const std::string module = fixture("shader_sound");
    for (const std::string &arguments :
         {std::string(""), module + " --only '('", module + " --seed -3", module + " --seed",
          module + " --timeout 0", module + " --timeout abc", module + " --bogus",
          module + " " + module, module + " --only 'no such check'", fixture("no_such_module")}) {
        SCOPED_TRACE(arguments);
        const Ran ran = validateCommand(arguments);
        EXPECT_EQ(ran.code, 2);
        EXPECT_EQ(ran.out, "");
    }
    EXPECT_EQ(validateCommand("--help").code, 0);
}

// A module path that is not UTF-8 and holds an escape sequence, as a user's
// download folder may: the lines escape it and the JSON is still JSON.
TEST(ValidateCommand, AnOddModulePathIsEscapedInLinesAndJson) {
    // The byte 0xff cannot occur in UTF-8, and 0x1b starts a terminal sequence.
    const std::string name = "odd\xff\x1b[7m.p";
    const std::string path = ::testing::TempDir() + name;
    std::filesystem::copy_file(fixture("shader_sound"), path,
                               std::filesystem::copy_options::overwrite_existing);
    const std::string quoted = "'" + path + "'";
    const Ran json = validateCommand(quoted + " --json --only '^load\\.'");
    EXPECT_EQ(json.code, 0);
    // With exceptions off, bad JSON gives a discarded value, so the failure can show the output.
    const nlohmann::json report = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << json.out;
    // Only the invalid byte becomes the text \xff here. JSON can carry the escape character, so it
    // comes back from the parser unchanged.
    EXPECT_EQ(report["module"], ::testing::TempDir() + "odd\\xff\x1b[7m.p");
    const Ran lines = validateCommand(quoted + " --only '^load\\.strict$'");
    EXPECT_EQ(lines.code, 0);
    EXPECT_NE(lines.out.find("validating " + ::testing::TempDir() + "odd\\xff\\x1b[7m.p\n"),
              std::string::npos)
        << lines.out;
    EXPECT_EQ(lines.out.find_first_of("\x1b\xff"), std::string::npos);
    // Refused for what it is, still escaped.
    const Ran missing = validateCommand(quoted + "x", "2>&1");
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.out.find("odd\\xff\\x1b[7m.px' is not a module file"), std::string::npos)
        << missing.out;
    std::filesystem::remove(path);
}

// The helper a module leaves holds standard error, and with 2>&1 the pipe
// this test reads: the run ends all the same, the helper killed.
TEST(ValidateCommand, AHelperTheModuleLeavesDoesNotHoldThePipeline) {
    const Ran ran =
        validateCommand(fixture("shader_fork_hold") + " --only '^flags\\.' --timeout 10", "2>&1");
    EXPECT_EQ(ran.code, 1);
    EXPECT_NE(ran.out.find("FAILED   flags.stable"), std::string::npos) << ran.out;
    // The pattern does not select this check: the run adds it to the report because a process was
    // left behind.
    EXPECT_NE(ran.out.find("FAILED   isolation.processes"), std::string::npos) << ran.out;
    EXPECT_EQ(lastLine(ran.out), "FAILURE");
}

} // namespace
} // namespace tintaro::host::validator
