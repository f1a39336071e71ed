// The loader's refusals, one fixture module per fault, and the start of a shader server.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "host/loader/module_loader.h"
#include "host/loader/shader_server.h"

namespace {

using tintaro::host::loadModule;
using tintaro::host::startShaderServer;

std::string fixture(const char *name) {
    return std::string(TINTARO_FIXTURE_DIR) + "/" + name + ".p";
}

struct RefusalCase {
    const char *module; // fixture name, or a path when it holds a slash
    const char *reason; // a part of the one-line error
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter. Without it
// the struct would be printed as raw bytes.
void PrintTo(const RefusalCase &c, std::ostream *out) { *out << c.module; }

// A name without a slash becomes a file in the fixture directory; anything else is used as it
// stands. A fixture name must therefore hold no slash.
std::string pathOf(const RefusalCase &c) {
    return std::string(c.module).find('/') == std::string::npos ? fixture(c.module) : c.module;
}

const RefusalCase loadRefusals[] = {
    {"/nonexistent/module.p", "cannot open module '/nonexistent/module.p': No such file"},
    {TINTARO_FIXTURE_DIR, "not a regular file"},
    {TINTARO_SOURCE_DIR "/tests/services/module_loader_test.cpp", "is not a loadable module"},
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

// The reason needs to be only a part of the message, so wording around it may change, but a line
// break anywhere in the message fails.
TEST_P(LoaderRefusal, GivesOneLineWithTheReason) {
    std::string error;
    EXPECT_FALSE(loadModule(pathOf(GetParam()), error).has_value());
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, LoaderRefusal, ::testing::ValuesIn(loadRefusals));

// These go through startShaderServer. The last row repeats a load fault to check that the loader's
// reason reaches the caller of the outer function.
const RefusalCase serverRefusals[] = {
    {"no_shader", "has no ShaderHandler server named Tintaro"},
    {"entry_version", "does not support interface version 1"},
    {"entry_service", "missing a host service"},
    {"entry_slots", "left slot 9 empty"},
    {"bad_sync", "bad sync word"},
};

// A class of its own, because parameters are bound to a suite by its class: with a shared one,
// both lists would run through both tests.
class ServerRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ServerRefusal, GivesOneLineWithTheReason) {
    std::string error;
    EXPECT_FALSE(startShaderServer(pathOf(GetParam()), error).has_value());
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerRefusal, ::testing::ValuesIn(serverRefusals));

TEST(ModuleLoader, ASoundModuleLoadsAndServesItsServer) {
    std::string error;
    auto module = loadModule(fixture("sound"), error);
    ASSERT_TRUE(module.has_value()) << error;
    EXPECT_EQ(module->descriptor().sync, static_cast<uintptr_t>(moduleSyncWord));
    EXPECT_NE(module->findServer("ShaderHandler", "Tintaro"), nullptr);
    // The name alone is not enough: a server of another type must not be found.
    EXPECT_EQ(module->findServer("ShaderInterface", "Tintaro"), nullptr);

    // The lookup must still work from the new object after the move. It stays in scope, so the
    // same file is loaded a second time below while this one is held.
    tintaro::host::LoadedModule moved = std::move(*module);
    EXPECT_NE(moved.findServer("ShaderHandler", "Tintaro"), nullptr);
    auto server = startShaderServer(fixture("sound"), error);
    ASSERT_TRUE(server.has_value()) << error;
    EXPECT_NE(server->ops.flags, nullptr);
}

TEST(ModuleLoader, APathWithoutASlashIsAFileInTheWorkingDirectory) {
    // The working directory belongs to the whole process. Both results are therefore stored first
    // and checked only after it is restored, so that a failed check cannot leave later tests in
    // the wrong directory.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(TINTARO_FIXTURE_DIR);
    std::string error;
    const bool loaded = loadModule("sound.p", error).has_value();
    // A library the dynamic linker would find on its search path is not found here.
    const bool searched = loadModule("libc.so.6", error).has_value();
    std::filesystem::current_path(previous);
    EXPECT_TRUE(loaded) << error;
    EXPECT_FALSE(searched);
}

} // namespace
