// The validator against fixture modules that each break one rule: every
// check fails on its fixture and passes on the sound one.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/panel_abi.h"
#include "host/services/host_services.h"
#include "host/validator/panel_toolkit.h"
#include "host/validator/validator.h"

namespace tintaro::host::validator {
namespace {

// Takes the module's bare name: "shader_sound" becomes shader_sound.p under TINTARO_FIXTURE_DIR.
std::string fixture(const std::string &name) {
    return std::string(TINTARO_FIXTURE_DIR) + "/" + name + ".p";
}

// The result is unwrapped without a look at the error, so pass only patterns known to compile.
NamePattern pattern(const std::string &text) { return NamePattern::compile(text).value(); }

// Runs one fixture through the checks whose names match only. The pattern may match anywhere in a
// name, so "." takes every check and a single one needs ^ and $ around it. The timeout is in
// seconds; tests of hanging modules lower it to 1.
Report run(const std::string &module, const std::string &only, double timeout = 20) {
    Options options{fixture(module), 1234, timeout};
    return validate(options, selectChecks(pattern(only), std::nullopt));
}

// The pointer leads into report.checks, so the report has to outlive it. It is null when the
// report has no check of that name.
const CheckReport *find(const Report &report, const std::string &name) {
    for (const CheckReport &check : report.checks)
        if (check.name == name) return &check;
    return nullptr;
}

// One row of the table below: a fixture, the one check to run on it, and the verdict expected.
struct Breach {
    const char *module;
    const char *check;
    Status status;
    const char *reason; // a part of the reason
};

// A module can stand here twice, as shader_any_version does for entry.versions and
// interface.versions, and a check can have several fixtures, as render.evaluate-sweep has. The
// test walks these rows and not allChecks(), so a new check is covered here only once it has a
// row.
const Breach breaches[] = {
    {"shader_unresolved", "load.strict", Status::failed, "undefined symbol: fixtureHostHook"},
    {"shader_extra_export", "load.exports", Status::failed, "fixtureDebugLevel"},
    {"no_descriptor", "descriptor.symbol", Status::failed, "no _mod_descrip"},
    {"small_descriptor", "descriptor.symbol", Status::failed, "bytes"},
    {"bad_sync", "descriptor.sync-word", Status::failed, "0x12345678"},
    {"bad_version", "descriptor.system-version", Status::failed, "bad system version 0x3"},
    {"bad_machine", "descriptor.machine-word", Status::failed, "0x200"},
    {"no_startup", "descriptor.startup", Status::failed, "no startup function"},
    {"no_shutdown", "descriptor.shutdown", Status::failed, "no shutdown function"},
    {"bad_startup", "descriptor.startup-result", Status::failed, "startup returned 0"},
    {"unterminated", "servers.table", Status::failed, "not terminated"},
    {"incomplete_row", "servers.table", Status::failed, "incomplete"},
    {"no_shader", "servers.shader", Status::failed, "no ShaderHandler"},
    {"shader_any_version", "entry.versions", Status::failed, "version 0 gave 0"},
    {"shader_ignore_missing", "entry.missing-services", Status::failed, "gave 0 (expected 2)"},
    {"shader_drop_services", "entry.keeps-instances", Status::crashed, ""},
    {"entry_slots", "entry.operations", Status::failed, "slot 9 empty"},
    {"shader_leaky_create", "lifecycle.create-destroy", Status::failed, "round 9"},
    {"shader_init_result", "lifecycle.init-cleanup", Status::failed, "init of a new instance"},
    {"shader_shared_copy", "lifecycle.copy", Status::failed, "changing the source changed"},
    {"shader_save_stamp", "state.round-trip", Status::failed, "other bytes"},
    // A signal, or a sanitizer's exit where the build has one.
    {"shader_short_read", "state.hostile-blocks", Status::crashed, ""},
    {"shader_ignore_mode", "state.other-modes", Status::failed, "mode 1 called read"},
    {"shader_flags_toggle", "flags.stable", Status::failed, "and then"},
    {"shader_nan_time", "render.frame-times", Status::failed, "NaN into red"},
    {"shader_nan_evaluate", "render.evaluate-sweep", Status::failed, "NaN into luminosity"},
    {"shader_cosine_write", "render.evaluate-sweep", Status::failed, "facing cosine"},
    {"shader_nan_extreme", "render.evaluate-extremes", Status::failed, "NaN into diffuse"},
    {"shader_alloc_evaluate", "render.no-allocation", Status::failed, "evaluate allocated"},
    {"shader_any_version", "interface.versions", Status::failed, "version 0"},
    {"shader_silent_interface", "interface.no-toolkit", Status::failed, "gave 0 (expected 2)"},
};

TEST(Validator, EveryCheckFailsOnTheFixtureThatBreaksItsRule) {
    for (const Breach &breach : breaches) {
        SCOPED_TRACE(std::string(breach.module) + " " + breach.check);
        // Anchored at both ends so that one check runs. The dots in the name are not escaped and
        // match any character; the count below would show a pattern that caught a second check.
        const Report report = run(breach.module, std::string("^").append(breach.check).append("$"));
        // Has to stop the test on failure, since the next line takes element 0. It also shows that
        // no isolation.processes report was added for processes left behind.
        ASSERT_EQ(report.checks.size(), 1u);
        const CheckReport &check = report.checks[0];
        // Compared as words so that a mismatch prints readably; the std::string on one side makes
        // it a comparison of text.
        EXPECT_EQ(statusWord(check.status), std::string(statusWord(breach.status)));
        EXPECT_NE(check.reason.find(breach.reason), std::string::npos) << check.reason;
        // A crashed check gives exit code 1 just as a failed one does.
        EXPECT_EQ(exitCode(report), 1);
    }
}

TEST(Validator, TheSoundFixturePassesEveryCheck) {
    const Report report = run("shader_sound", ".");
    // Skipped and informational checks are reported too, so the count matches the full list. An
    // added isolation.processes report would break it.
    ASSERT_EQ(report.checks.size(), allChecks().size());
    for (const CheckReport &check : report.checks) {
        SCOPED_TRACE(check.name + ": " + check.reason);
        // Informational checks have a status of their own and are neither passed nor failed.
        if (check.informational)
            EXPECT_EQ(check.status, Status::info);
        else if (check.name == "interface.cancel" || check.name == "interface.confirm")
            EXPECT_EQ(check.status, Status::skipped); // no toolkit registered
        else
            EXPECT_EQ(check.status, Status::passed);
    }
    // Neither the info nor the skipped checks above turn the exit code away from 0.
    EXPECT_EQ(exitCode(report), 0);
    const std::string summary = summaryLines(report);
    // The last 8 characters are the seven letters and the newline, so the verdict must be the very
    // end of the summary.
    EXPECT_EQ(summary.substr(summary.size() - 8), "SUCCESS\n");
}

// A crash in evaluate takes down the checks that render, and only them.
TEST(Validator, ACrashInEvaluateIsReportedAndTheRunGoesOn) {
    const Report report = run("shader_crash_evaluate", ".");
    // The full count shows that the checks after a crash were still run or accounted for.
    ASSERT_EQ(report.checks.size(), allChecks().size());
    // Checks that never call evaluate.
    const std::set<std::string> others = {"entry.versions",          "entry.missing-services",
                                          "entry.operations",        "state.round-trip",
                                          "state.other-modes",       "interface.versions",
                                          "lifecycle.create-destroy"};
    // A check renamed elsewhere would drop out of the set's expectations unnoticed, so each name
    // must still be found in the report.
    for (const std::string &name : others)
        EXPECT_NE(find(report, name), nullptr) << "no check named " << name;
    // Checks fall into three groups: those that render must crash, those known to stay clear of
    // evaluate must pass, and the rest are left without an expectation.
    for (const CheckReport &check : report.checks) {
        SCOPED_TRACE(check.name);
        const bool renders = check.name.starts_with("render.");
        const bool apart = check.name.starts_with("load.") ||
                           check.name.starts_with("descriptor.") ||
                           check.name.starts_with("servers.") || others.contains(check.name);
        if (renders) {
            EXPECT_EQ(check.status, Status::crashed);
            EXPECT_NE(check.reason.find("SIGSEGV"), std::string::npos) << check.reason;
        } else if (apart) {
            EXPECT_EQ(check.status, Status::passed) << check.reason;
        }
    }
    EXPECT_EQ(exitCode(report), 1);
    EXPECT_NE(summaryLines(report).find("crashed"), std::string::npos);
    EXPECT_EQ(summaryLines(report).substr(summaryLines(report).size() - 8), "FAILURE\n");
}

TEST(Validator, AHangIsCutOffAtTheTimeout) {
    // Two checks on one module, one that hangs and one that does not, with a timeout of 1 second.
    const Report report =
        run("shader_hang_frame", "^render\\.frame-times$|^state\\.round-trip$", 1);
    ASSERT_EQ(report.checks.size(), 2u);
    const CheckReport *hang = find(report, "render.frame-times");
    // Stops here if the check is missing, because the lines below dereference the pointer.
    ASSERT_NE(hang, nullptr);
    EXPECT_EQ(hang->status, Status::timedOut);
    // Only a lower bound: a slow machine may take longer than the timeout without failing the
    // test.
    EXPECT_GE(hang->seconds, 1.0);
    // The same module passes another check, so the timeout ended one check and not the whole run.
    EXPECT_EQ(find(report, "state.round-trip")->status, Status::passed);
}

// Processes started by the fixture modules, as they recorded them.
std::vector<pid_t> recordedPids(const std::string &list) {
    std::vector<pid_t> pids;
    std::ifstream file(list);
    long pid = 0;
    // Reading stops at the end of the file or at the first thing that is no number. A file that is
    // not there gives an empty list, which the caller's count of 2 then catches.
    while (file >> pid)
        pids.push_back(static_cast<pid_t>(pid));
    return pids;
}

// Signal 0 delivers nothing and only asks whether the process exists. Any error but ESRCH, such as
// EPERM for a process of another user, counts as running; so does a zombie not yet reaped.
bool running(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// A module that leaves a process behind in startup: holding the result pipe,
// with its descriptors closed, or escaped into a session of its own. Each
// check still ends with its own verdict, and the processes are killed and
// reported as a failure of their own.
TEST(Validator, ProcessesAModuleLeavesAreKilledAndReported) {
    struct Case {
        const char *module;
        const char *flags; // the verdict of flags.stable
        const char *left;  // a part of the isolation reason
    };
    // The number in brackets counts the processes left by that check. One for each of the two
    // checks makes the two pids expected at the end of the loop.
    const Case cases[] = {
        {"shader_fork_hold", "FAILED", "lifecycle.copy (1), flags.stable (1)"},
        {"shader_fork_closed", "PASSED", "lifecycle.copy (1), flags.stable (1)"},
        {"shader_fork_escape", "PASSED", "flags.stable (1, 1 of them out of its process group)"},
    };
    // The fixtures learn this path from the environment, so the variable has to be set before the
    // first run and is removed after the last.
    const std::string list = ::testing::TempDir() + "fixture_pids";
    ::setenv("TINTARO_FIXTURE_PIDS", list.c_str(), 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.module);
        // Both checks of a run add to the same list, so pids left from the previous case would
        // spoil the count of 2.
        std::remove(list.c_str());
        // Generous: a check held up by the helper would take all of it.
        const Report report = run(c.module, "^(lifecycle\\.copy|flags\\.stable)$", 10);
        // The two chosen checks and isolation.processes, which is added at the end when processes
        // were left behind.
        ASSERT_EQ(report.checks.size(), 3u);
        EXPECT_EQ(statusWord(find(report, "lifecycle.copy")->status), std::string("PASSED"));
        const CheckReport *flags = find(report, "flags.stable");
        EXPECT_EQ(statusWord(flags->status), std::string(c.flags)) << flags->reason;
        // The failure must be the check's own finding about the flags, the same text that
        // shader_flags_toggle gives, and not a side effect of the process left behind.
        if (std::string(c.flags) == "FAILED") {
            EXPECT_NE(flags->reason.find("and then"), std::string::npos) << flags->reason;
        }
        const CheckReport &isolation = report.checks.back();
        EXPECT_EQ(isolation.name, "isolation.processes");
        EXPECT_EQ(isolation.status, Status::failed);
        EXPECT_NE(isolation.reason.find(c.left), std::string::npos) << isolation.reason;
        EXPECT_EQ(exitCode(report), 1);
        const std::vector<pid_t> pids = recordedPids(list);
        // Without this an empty list would let the loop below pass having looked at nothing.
        EXPECT_EQ(pids.size(), 2u);
        for (const pid_t pid : pids)
            EXPECT_FALSE(running(pid)) << "process " << pid << " still runs";
    }
    ::unsetenv("TINTARO_FIXTURE_PIDS");
}

// A constructor that hangs or crashes inside dlopen costs one timeout and
// one report; every other check that loads the module is skipped for it.
TEST(Validator, ALoadThatHangsOrCrashesIsReportedOnce) {
    struct Case {
        const char *module;
        Status status;
        const char *reason;
    };
    // The first reason spells out the timeout of 1 that the run below is given.
    const Case cases[] = {
        {"shader_constructor_hang", Status::timedOut, "still running after 1.000 s"},
        {"shader_constructor_crash", Status::crashed, "SIGSEGV"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.module);
        const Report report = run(c.module, ".", 1);
        ASSERT_EQ(report.checks.size(), allChecks().size());
        int reported = 0;
        for (const CheckReport &check : report.checks) {
            SCOPED_TRACE(check.name);
            if (check.name == "load.exports") {
                EXPECT_EQ(check.status, Status::passed) << check.reason; // reads the file only
            } else if (check.status == c.status) {
                // Counts the checks that carry the hang or crash itself. One under another name
                // fails on the next line, and none at all fails at the count after the loop.
                ++reported;
                EXPECT_EQ(check.name, "load.strict");
                EXPECT_NE(check.reason.find(c.reason), std::string::npos) << check.reason;
            } else {
                EXPECT_EQ(check.status, Status::skipped);
                // A skipped check repeats the cause as well as naming load.strict, so its line can
                // be understood alone.
                EXPECT_NE(check.reason.find(c.reason), std::string::npos) << check.reason;
                EXPECT_NE(check.reason.find("see load.strict"), std::string::npos);
            }
        }
        EXPECT_EQ(reported, 1);
        EXPECT_EQ(exitCode(report), 1);
    }
}

// glibc says "No such file or directory" of a module built for another
// machine; the file's own check says what it is.
TEST(Validator, AModuleForAnotherMachineIsCalledThat) {
    const std::string path = ::testing::TempDir() + "other_machine.p";
    // Overwrites because a run that stopped before the removal at the end leaves its copy behind.
    std::filesystem::copy_file(fixture("shader_sound"), path,
                               std::filesystem::copy_options::overwrite_existing);
    {
        // Opened for reading and writing, since writing alone would empty the file. The block
        // closes the stream, so the change is on disk before the validator reads it.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // In an ELF header e_machine follows the 16 bytes of e_ident and the 2 of e_type, hence
        // offset 18.
        file.seekp(18);            // e_machine
        // Little-endian 0x00b7 is 183, the number looked for in the reasons below. The length is
        // given because the second byte is a zero, which would end a C string.
        file.write("\xb7\x00", 2); // AArch64
    }
    // Built by hand because run() accepts only names in the fixture directory.
    Options options{path, 1, 20};
    const Report report =
        validate(options, selectChecks(pattern("^load\\.strict$|^descriptor\\.symbol$"), {}));
    ASSERT_EQ(report.checks.size(), 2u);
    for (const CheckReport &check : report.checks) {
        SCOPED_TRACE(check.name);
        EXPECT_NE(check.reason.find("a shared object for another machine (ELF machine 183)"),
                  std::string::npos)
            << check.reason;
        EXPECT_EQ(check.reason.find("No such file"), std::string::npos) << check.reason;
    }
    // The load itself fails, and the descriptor check, which needs a loaded module, is skipped
    // with the same explanation.
    EXPECT_EQ(report.checks[0].status, Status::failed);
    EXPECT_EQ(report.checks[1].status, Status::skipped);
    std::filesystem::remove(path);
}

// A symbol name that is not UTF-8 is the module's fault, reported as a
// failure of the check and escaped, not a crash of the validator's own.
TEST(Validator, ANameThatIsNotUtf8IsEscapedNotACrash) {
    const Report report = run("shader_odd_export", "^load\\.exports$");
    ASSERT_EQ(report.checks.size(), 1u);
    EXPECT_EQ(report.checks[0].status, Status::failed) << report.checks[0].reason;
    // The doubled backslashes are C++ escapes: the reason holds the plain text \xff\xfe in place
    // of the two raw bytes.
    EXPECT_NE(report.checks[0].reason.find("fixture\\xff\\xfe"), std::string::npos)
        << report.checks[0].reason;
    // JSON escapes a backslash with another, so each one in the reason appears as two in the dump
    // and as four in this literal.
    EXPECT_NE(reportJson(report).dump().find("fixture\\\\xff\\\\xfe"), std::string::npos);
}

// A stand-in for the headless toolkit: a panel closes at once with the
// choice made beforehand.
int32_t closeWith = 0;
// Counts every open of the stub and is not set back between runs, so only the difference between
// two readings tells about one run.
int opened = 0;
// A non-null address that serves as the handle of the one panel. The stub's functions ignore the
// handle and never read through it.
PanelRecord *const onePanel = reinterpret_cast<PanelRecord *>(&closeWith);

// The braces leave every other service null, so a module run against this stub can call only
// create, destroy and open. The lambdas capture nothing, which lets them convert to plain function
// pointers.
PanelServices stubServices() {
    PanelServices services{};
    services.create = [](const char *, PanelServices *) { return onePanel; };
    services.destroy = [](PanelHandle) {};
    services.open = [](PanelHandle, int32_t) {
        ++opened;
        return closeWith;
    };
    return services;
}
// Static because the registry is handed its address, which must stay valid for as long as a host
// uses it.
PanelServices stub = stubServices();

class StubToolkit final : public PanelToolkit {
  public:
    // Returns no Serving object: the services are static, so there is nothing to release when the
    // host is done.
    std::unique_ptr<Serving> serve(HostServices &host) override {
        host.registry.serve(GLOBAL_PANEL_SERVICES, &stub);
        return nullptr;
    }
    // Only stores the answer, 1 to confirm and 0 to cancel, which open returns later. It holds for
    // each following panel until the next call, so it must come before the panel opens.
    Result<void> closeNextPanel(bool confirm) override {
        closeWith = confirm ? 1 : 0;
        return {};
    }
    int panelsOpened() const override { return opened; }
} stubToolkit;

TEST(Validator, PanelChecksRunWithARegisteredToolkit) {
    // The registered toolkit is shared by the whole process, and the sound fixture's test relies
    // on there being none when it expects the cancel and confirm checks to be skipped.
    ASSERT_EQ(panelToolkit(), nullptr);
    usePanelToolkit(&stubToolkit);
    const Report sound = run("shader_sound", "^interface\\.");
    const Report changes = run("shader_panel_changes", "^interface\\.(cancel|confirm)$");
    const Report none = run("shader_save_stamp", "^interface\\.cancel$");
    // Taken back before the results are examined, because a failed ASSERT leaves the test at once
    // and would leave the stub registered for the tests that follow.
    usePanelToolkit(nullptr);
    // With a toolkit present, cancel and confirm must now pass where they were skipped before.
    for (const CheckReport &check : sound.checks)
        EXPECT_EQ(check.status, Status::passed) << check.name << ": " << check.reason;
    ASSERT_EQ(changes.checks.size(), 2u);
    for (const CheckReport &check : changes.checks) {
        EXPECT_EQ(check.status, Status::failed) << check.name;
        EXPECT_NE(check.reason.find("without a change changed"), std::string::npos) << check.reason;
    }
    EXPECT_EQ(none.checks[0].status, Status::failed);
}

// The loader's checks are the validator's under the same names: each one the
// validator can run (not those on the file before dlopen) is listed once.
TEST(Validator, EveryListedCheckIsDefinedAndEveryLoaderCheckIsListed) {
    std::set<std::string> names;
    for (const Check &check : allChecks()) {
        SCOPED_TRACE(check.name);
        // insert() reports false in second when the name is already in the set.
        EXPECT_TRUE(names.insert(check.name).second) << "listed twice";
        EXPECT_NE(check.run, nullptr);
        EXPECT_NE(std::string(check.summary), "");
        // Null for checks that are the validator's own; the others must carry the loader's name
        // and summary unchanged.
        if (check.loaderCheck != nullptr) {
            EXPECT_STREQ(check.name, check.loaderCheck->name);
            EXPECT_STREQ(check.summary, check.loaderCheck->summary);
        }
    }
    for (const ModuleCheck &loader : moduleChecks()) {
        SCOPED_TRACE(loader.name);
        int listed = 0;
        // Compares addresses, not names, so an entry's loaderCheck has to point at the very
        // element of moduleChecks() and not at a copy.
        for (const Check &check : allChecks())
            listed += check.loaderCheck == &loader ? 1 : 0;
        EXPECT_EQ(listed, loader.beforeLoading ? 0 : 1);
        // Looks by name as well, so that no check of the validator's own takes the name of a
        // loader check that runs before loading.
        EXPECT_EQ(names.count(loader.name), loader.beforeLoading ? 0u : 1u);
    }
}

TEST(Validator, OnlyAndExcludeChooseByName) {
    const auto names = [](const std::vector<const Check *> &checks) {
        std::vector<std::string> list;
        for (const Check *check : checks)
            list.push_back(check->name);
        return list;
    };
    // The first pattern takes the three state checks and the second drops state.hostile-blocks.
    // The comparison also fixes the order of the two that remain.
    EXPECT_EQ(names(selectChecks(pattern("^state\\."), pattern("hostile"))),
              (std::vector<std::string>{"state.round-trip", "state.other-modes"}));
    // Without a pattern on either side nothing is filtered out.
    EXPECT_EQ(selectChecks(std::nullopt, std::nullopt).size(), allChecks().size());
    // A pattern that matches nothing gives an empty selection.
    EXPECT_TRUE(selectChecks(pattern("no such check"), std::nullopt).empty());
}

} // namespace
} // namespace tintaro::host::validator
