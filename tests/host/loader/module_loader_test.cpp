// The loader's refusals, one fixture module per fault, and the start of a shader server.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "host/loader/module_loader.h"
#include "host/loader/shader_server.h"
#include "host/services/host_services.h"

namespace {

using tintaro::host::describe;
using tintaro::host::Finding;
using tintaro::host::loadModule;
using tintaro::host::moduleCheck;
using tintaro::host::ModuleCheckId;
using tintaro::host::startShaderServer;

// Only builds the path, so "sound" becomes the fixture folder plus "/sound.p". Nothing here tests
// that the file exists; a missing one shows up as a failed load in the test that asked for it.
std::string fixture(const char *name) {
    return std::string(TINTARO_FIXTURE_DIR) + "/" + name + ".p";
}

struct RefusalCase {
    const char *module; // fixture name, or a path when it holds a slash
    const char *reason; // a part of the one-line error
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusalCase. Without it a failing case would be printed as the raw bytes of two pointers.
void PrintTo(const RefusalCase &c, std::ostream *out) { *out << c.module; }

// The slash alone decides: "bad_sync" turns into a path in the fixture folder, while
// "/nonexistent/module.p" is passed on as it stands.
std::string pathOf(const RefusalCase &c) {
    return std::string(c.module).find('/') == std::string::npos ? fixture(c.module) : c.module;
}

// Each reason is matched as a substring, so a row holds just the part of the message that matters.
// A row that gives numbers, such as the found and the expected sync word, pins both.
const RefusalCase loadRefusals[] = {
    {"/nonexistent/module.p", "cannot open module '/nonexistent/module.p': No such file"},
    {TINTARO_FIXTURE_DIR, "not a regular file"},
    {TINTARO_SOURCE_DIR "/tests/host/loader/module_loader_test.cpp", "is not a loadable module"},
    {"no_descriptor", "no _mod_descrip symbol"},
    {"small_descriptor", "_mod_descrip is 4 bytes"},
    {"bad_sync", "bad sync word 0x12345678 (expected 0x4121994)"},
    {"bad_version", "bad system version 0x3 (expected 0x2)"},
    {"bad_machine", "bad machine word 0x200 (expected 0x300)"},
    {"bad_startup", "startup returned 0 (expected 4)"},
    {"no_table", "no server table"},
    {"empty_table", "empty server table"},
    {"incomplete_row", "incomplete server table row 0"},
    {"unterminated", "server table not terminated within 64 rows"},
};

class LoaderRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(LoaderRefusal, GivesOneLineWithTheReason) {
    const auto loaded = loadModule(pathOf(GetParam()));
    // Has to be an ASSERT: the next line reads error(), which is there only when the load was
    // refused.
    ASSERT_FALSE(loaded.ok());
    const std::string error = describe(loaded.error());
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, LoaderRefusal, ::testing::ValuesIn(loadRefusals));

// These modules go through startShaderServer instead of loadModule. The bad_sync row stands in
// both tables, which shows that a refusal by the loader comes out of the server start with its
// reason intact.
const RefusalCase serverRefusals[] = {
    {"no_shader", "has no ShaderHandler server named Tintaro"},
    {"entry_version", "does not support interface version 1"},
    {"entry_service", "missing a host service"},
    {"entry_slots", "left slot 9 empty"},
    {"bad_sync", "bad sync word"},
};

class ServerRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ServerRefusal, GivesOneLineWithTheReason) {
    const auto started = startShaderServer(pathOf(GetParam()));
    ASSERT_FALSE(started.ok());
    const std::string error = describe(started.error());
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerRefusal, ::testing::ValuesIn(serverRefusals));

TEST(ModuleLoader, ASoundModuleLoadsAndServesItsServer) {
    auto module = loadModule(fixture("sound"));
    ASSERT_TRUE(module.ok()) << describe(module.error());
    EXPECT_EQ(module->descriptor().sync, static_cast<uintptr_t>(moduleSyncWord));
    EXPECT_NE(module->findServer("ShaderHandler", "Tintaro"), nullptr);
    // The same name under another class must give null, so a lookup that compared names alone
    // would fail here.
    EXPECT_EQ(module->findServer("ShaderInterface", "Tintaro"), nullptr);

    // The lookup is repeated on the moved-to object: a move has to carry along whatever findServer
    // needs. Both objects are destroyed at the end of the test, so the moved-from one must also be
    // fit to destroy.
    tintaro::host::LoadedModule moved = std::move(*module);
    EXPECT_NE(moved.findServer("ShaderHandler", "Tintaro"), nullptr);
    auto server = startShaderServer(fixture("sound"));
    ASSERT_TRUE(server.ok()) << describe(server.error());
    EXPECT_NE(server->ops.flags, nullptr);
}

TEST(ModuleLoader, APathWithoutASlashIsAFileInTheWorkingDirectory) {
    // The working directory belongs to the whole process. Both results are therefore kept as bools
    // and the old directory is put back before anything is expected of them.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(TINTARO_FIXTURE_DIR);
    const bool loaded = loadModule("sound.p").ok();
    // A library the dynamic linker would find on its search path is not found here.
    const bool searched = loadModule("libc.so.6").ok();
    std::filesystem::current_path(previous);
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(searched);
}

// The checks run one by one on a module opened here, without the loader.
std::vector<Finding> findingsOf(const char *name, bool stopAtFailure) {
    // RTLD_NOW resolves every function symbol at the open instead of at a later call. RTLD_LOCAL
    // keeps the module's symbols, _mod_descrip among them, from serving other modules opened
    // later.
    void *handle = dlopen(fixture(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << name;
    // ASSERT_NE returns without a value and cannot be used in a function that gives back a vector,
    // hence EXPECT_NE followed by this return.
    if (handle == nullptr) return {};
    // For no_descriptor dlsym gives null, and that null is handed to the checks as it is.
    const tintaro::host::ModuleUnderCheck module{handle, dlsym(handle, "_mod_descrip")};
    std::vector<Finding> findings = tintaro::host::runModuleChecks(module, stopAtFailure);
    // The findings are read by the callers after this close, so nothing in them may point into the
    // module.
    dlclose(handle);
    return findings;
}

TEST(ModuleChecks, ASoundModulePassesEveryCheckInOrder) {
    const std::vector<Finding> findings = findingsOf("sound", false);
    ASSERT_EQ(findings.size(), tintaro::host::moduleChecks().size());
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const char *name = moduleCheck(findings[i].check).name;
        // Compares addresses, not contents: finding i must lead to the very entry i of the check
        // table, which proves both the order and that moduleCheck returns a reference into that
        // table.
        EXPECT_EQ(&moduleCheck(findings[i].check), &tintaro::host::moduleChecks()[i]) << name;
        EXPECT_TRUE(findings[i].passed) << name << ": " << findings[i].reason;
        EXPECT_TRUE(findings[i].reason.empty()) << name;
    }
}

TEST(ModuleChecks, AllChecksReportEveryFaultWhileTheLoaderStopsAtTheFirst) {
    const std::vector<Finding> all = findingsOf("bad_sync", false);
    ASSERT_EQ(all.size(), tintaro::host::moduleChecks().size());
    int failed = 0;
    for (const Finding &finding : all) {
        failed += finding.passed ? 0 : 1;
        if (finding.check == ModuleCheckId::syncWord) {
            EXPECT_EQ(finding.reason.find("bad sync word"), 0u);
        }
        // A finding carries a reason exactly when it failed. With the sync word's reason required
        // above, this makes the sync word the single failure counted below.
        EXPECT_EQ(finding.passed, finding.reason.empty()) << moduleCheck(finding.check).name;
    }
    EXPECT_EQ(failed, 1);
    const std::vector<Finding> stopped = findingsOf("bad_sync", true);
    ASSERT_FALSE(stopped.empty());
    // A run that stops still includes the finding that stopped it, as its last element.
    EXPECT_EQ(stopped.back().check, ModuleCheckId::syncWord);
    EXPECT_FALSE(stopped.back().passed);
}

TEST(ModuleChecks, WithoutADescriptorTheLaterChecksFailWithoutReadingIt) {
    for (const Finding &finding : findingsOf("no_descriptor", false)) {
        if (finding.check == ModuleCheckId::sharedObjectFile) continue; // the file itself is sound
        EXPECT_FALSE(finding.passed) << moduleCheck(finding.check).name;
        EXPECT_FALSE(finding.reason.empty()) << moduleCheck(finding.check).name;
    }
}

TEST(ModuleChecks, StartupIsNoCheckButTheLoadersNextStep) {
    // This handle stays open until the end of the counting. It keeps the module mapped, so the
    // pointer to its counter stays valid and the count is not reset when the inner load is
    // released.
    void *handle = dlopen(fixture("sound").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    const auto *calls = static_cast<const int *>(dlsym(handle, "fixture_startup_calls"));
    ASSERT_NE(calls, nullptr);
    // Compared with a starting value instead of zero, so that startup calls made earlier on the
    // same mapped object do not matter.
    const int before = *calls;
    for (const Finding &finding :
         tintaro::host::runModuleChecks({handle, dlsym(handle, "_mod_descrip")}, false))
        EXPECT_TRUE(finding.passed) << moduleCheck(finding.check).name << ": " << finding.reason;
    EXPECT_EQ(*calls, before);
    {
        const auto module = loadModule(fixture("sound")); // the same object, opened again
        ASSERT_TRUE(module.ok());
        // One load runs startup exactly once: a count of 0 before gives 1 here.
        EXPECT_EQ(*calls, before + 1);
    }
    dlclose(handle);
    // The module whose startup refuses passes every check; only loading it fails.
    for (const Finding &finding : findingsOf("bad_startup", false))
        EXPECT_TRUE(finding.passed) << moduleCheck(finding.check).name << ": " << finding.reason;
    EXPECT_FALSE(loadModule(fixture("bad_startup")).ok());
}

TEST(ModuleLoader, AServerIsEnteredByClassAndName) {
    auto module = loadModule(fixture("sound"));
    ASSERT_TRUE(module.ok()) << describe(module.error());
    // Zeroed first, so a non-null evaluate at the end must have been filled in by enterServer.
    ShaderOps ops{};
    tintaro::host::HostServices host;
    // The third argument is only the label for messages: the error says 'sound.p', not the full
    // path the module was loaded from.
    const auto missing =
        tintaro::host::enterServer(host, *module, "sound.p", "ShaderInterface", "Tintaro", &ops);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(describe(missing.error()),
              "module 'sound.p' has no ShaderInterface server named Tintaro");
    const auto entered =
        tintaro::host::enterServer(host, *module, "sound.p", "ShaderHandler", "Tintaro", &ops);
    EXPECT_TRUE(entered.ok());
    EXPECT_NE(ops.evaluate, nullptr);
}

// A module file cut short would kill dlopen with SIGBUS; it is refused
// before dlopen with one line, at every length.
TEST(ModuleChecks, AFileCutShortIsRefusedBeforeDlopen) {
    std::ifstream in(TINTARO_MODULE_PATH, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file must be longer than the longest cut, or that cut would be the whole module. An
    // unreadable file gives an empty string and also ends the test here.
    ASSERT_GT(whole.size(), 40960u);
    // A writable array, because mkdtemp replaces the X's in place; the path of the cut file can be
    // built only after that call.
    char folder[] = "/tmp/cut-module-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string cut = std::string(folder) + "/cut.p";
    // The lengths run from an empty file through 3 bytes, less than the four of the ELF magic, to
    // cuts on multiples of 4096 and cuts between them, such as 12000 and 20000.
    for (std::size_t length : {0, 3, 63, 64, 4096, 8192, 12000, 20000, 32768, 40960}) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before loadModule opens the file.
        std::ofstream(cut, std::ios::binary | std::ios::trunc) << whole.substr(0, length);
        const auto module = loadModule(cut);
        ASSERT_FALSE(module.ok()) << length;
        const std::string &message = module.error().message;
        // rfind with position 0 can match only at the start, so this is a prefix test; what
        // follows the prefix may differ from length to length.
        EXPECT_EQ(message.rfind("'" + cut + "' is not a loadable module: ", 0), 0u) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
    // Not a cut module but a complete text file, refused for its content; here the whole message
    // is compared.
    std::ofstream(cut, std::ios::binary | std::ios::trunc) << "#!/bin/sh\necho not a module\n";
    EXPECT_EQ(loadModule(cut).error().message,
              "'" + cut + "' is not a loadable module: not an ELF file");
    std::filesystem::remove_all(folder);
}

} // namespace
