// The module's descriptor and server table, as the stand-in host's loader sees them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/host_abi.h"
#include "host/loader/module_loader.h"
#include "tests/support/test_server.h"

namespace {

using tintaro::test::testServer;

TEST(ModuleDescriptor, WordsAreTheContractsOnes) {
    const ModuleDescriptor &descriptor = testServer().module.descriptor();
    // The sync word is the same for both host and module, so a host can tell from it that it has
    // found a descriptor at all.
    EXPECT_EQ(descriptor.sync, 0x04121994u);
    EXPECT_EQ(descriptor.sysVersion, 2u);
    EXPECT_EQ(descriptor.machine, 0x300u);
    // Asserted rather than expected, because the next statement calls through the pointer and a
    // null would crash the whole test run.
    ASSERT_NE(descriptor.startup, nullptr);
    EXPECT_EQ(descriptor.startup(), 4u);
    ASSERT_NE(descriptor.shutdown, nullptr);
    descriptor.shutdown();
}

TEST(ModuleDescriptor, ServerTableListsBothServersThenEnds) {
    struct Row {
        const char *className, *name;
    };
    static const Row expected[] = {{"ShaderHandler", "Tintaro"}, {"ShaderInterface", "Tintaro"}};
    const ServerRecord *servers = testServer().module.descriptor().servers;
    ASSERT_NE(servers, nullptr);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        // Compares contents, not addresses. A null from a table that ends early counts as a
        // mismatch instead of a crash.
        EXPECT_STREQ(servers[i].className, expected[i].className);
        EXPECT_STREQ(servers[i].name, expected[i].name);
        EXPECT_NE(servers[i].entry, nullptr);
    }
    // The table carries no count, so the record after the last server must be all null. A third
    // server added without updating the expected rows fails here.
    const ServerRecord &end = servers[std::size(expected)];
    EXPECT_EQ(end.className, nullptr);
    EXPECT_EQ(end.name, nullptr);
    EXPECT_EQ(end.entry, nullptr);
}

TEST(ModuleDescriptor, FindServerByClassAndName) {
    const tintaro::host::LoadedModule &module = testServer().module;
    EXPECT_NE(module.findServer("ShaderHandler", "Tintaro"), nullptr);
    EXPECT_NE(module.findServer("ShaderInterface", "Tintaro"), nullptr);
    // Both servers share the name, so a lookup that ignored the class would return one entry
    // twice.
    EXPECT_NE(module.findServer("ShaderHandler", "Tintaro"),
              module.findServer("ShaderInterface", "Tintaro"));
    // Each miss has one half right: a listed class under another name, then the listed name under
    // another class.
    EXPECT_EQ(module.findServer("ShaderHandler", "Other"), nullptr);
    EXPECT_EQ(module.findServer("ImageFilter", "Tintaro"), nullptr);
}

} // namespace
