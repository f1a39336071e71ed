// The two server entries of the real module against the stand-in host's lookup.
#include <gtest/gtest.h>

#include <cstring>

#include "core/host_abi.h"
#include "host/services/envelope_service.h"
#include "host/services/host_services.h"
#include "host/services/info_messages.h"
#include "host/services/registry.h"
#include "tests/support/envelopes.h"
#include "tests/support/test_server.h"

namespace {

using namespace tintaro::host;
using tintaro::test::enterShaderServer;
using tintaro::test::Instance;
using tintaro::test::ops;
using tintaro::test::recordOf;
using tintaro::test::restoreShaderServer;

// A table filled with a byte pattern, to see that a refusing entry writes nothing.
struct SentinelOps {
    ShaderOps table;
    // The pattern is not zero, so a slot that was cleared can be told from one that was never
    // written.
    SentinelOps() { std::memset(static_cast<void *>(&table), 0xa5, sizeof table); }
    bool untouched() const {
        const auto *bytes = reinterpret_cast<const unsigned char *>(&table);
        for (std::size_t i = 0; i < sizeof table; ++i)
            if (bytes[i] != 0xa5) return false;
        return true;
    }
};

class ShaderEntry : public ::testing::Test {
  protected:
    void TearDown() override { restoreShaderServer(); }
};

TEST_F(ShaderEntry, FillsEveryOneOfTheTenSlots) {
    // Starting from the pattern makes a slot skipped by the entry keep its 0xa5 bytes and fail the
    // comparison with ops().
    SentinelOps sentinel;
    ASSERT_EQ(
        enterShaderServer(1, tintaro::host::enterWith(tintaro::test::testHost()), &sentinel.table),
        serverOk);
    EXPECT_EQ(std::memcmp(&sentinel.table, &ops(), sizeof(ShaderOps)), 0);
    // The comparison shows that both tables are equal, so testing the slots of ops() for null
    // covers the freshly filled one as well.
    const void *const slots[] = {
        reinterpret_cast<const void *>(ops().create),
        reinterpret_cast<const void *>(ops().destroy),
        reinterpret_cast<const void *>(ops().copy),
        reinterpret_cast<const void *>(ops().load),
        reinterpret_cast<const void *>(ops().save),
        reinterpret_cast<const void *>(ops().init),
        reinterpret_cast<const void *>(ops().cleanup),
        reinterpret_cast<const void *>(ops().frameUpdate),
        reinterpret_cast<const void *>(ops().evaluate),
        reinterpret_cast<const void *>(ops().flags),
    };
    for (const void *slot : slots)
        EXPECT_NE(slot, nullptr);
}

TEST_F(ShaderEntry, RefusalsLeaveTheTableAsItWas) {
    struct Case {
        int32_t version;
        const char *withheld; // or null
        int32_t result;
    };
    // Only version 1 is accepted: 2 and 0 are refused although every service is there. The other
    // two cases use the right version and withhold one service each, so the result can only come
    // from that service.
    static const Case cases[] = {
        {2, nullptr, serverBadVersion},
        {0, nullptr, serverBadVersion},
        {1, GLOBAL_ENVELOPE_HANDLER, serverMissingService},
        {1, GLOBAL_RENDER_MEMORY, serverMissingService},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.withheld ? c.withheld : "all services");
        SCOPED_TRACE(c.version);
        // Withholding lasts until it is undone, so without this the envelope service withheld in
        // the third case would still be absent in the fourth.
        tintaro::test::testHost().restoreDefaultServices();
        if (c.withheld != nullptr) tintaro::test::testHost().registry.withhold(c.withheld, true);
        // A new pattern for each case, so a write in one cannot be mistaken for a write in the
        // next.
        SentinelOps sentinel;
        EXPECT_EQ(enterShaderServer(c.version, tintaro::host::enterWith(tintaro::test::testHost()),
                                    &sentinel.table),
                  c.result);
        EXPECT_TRUE(sentinel.untouched());
    }
}

TEST_F(ShaderEntry, AFailedEntryKeepsTheServicesOfTheLastGoodOne) {
    // Counted before the source gets its envelope, so the totals below are 2 with both instances
    // alive and 0 after both are destroyed.
    const std::size_t liveBefore = tintaro::test::testHost().envelopes.liveCount();
    Instance source;
    recordOf(source.get()).settings.envelopes[tintaro::morphSlot].envelope =
        tintaro::test::ScopedEnvelope({{0, 1}, {1, 2}}).release();
    // The source was made while the service could be had; from here on a new lookup fails, and the
    // entry has to return without touching the services it already holds.
    tintaro::test::testHost().registry.withhold(GLOBAL_ENVELOPE_HANDLER, true);
    ShaderOps scratch{};
    ASSERT_EQ(enterShaderServer(1, tintaro::host::enterWith(tintaro::test::testHost()), &scratch),
              serverMissingService);

    Instance destination;
    // Copying the morph envelope needs the envelope service. It works only if the module still
    // uses the one from its last successful entry, since the registry no longer hands it out.
    EXPECT_EQ(ops().copy(source.get(), destination.get()), 0);
    EXPECT_NE(recordOf(destination.get()).settings.envelopes[tintaro::morphSlot].envelope, nullptr);
    EXPECT_EQ(tintaro::test::testHost().envelopes.liveCount(), liveBefore + 2);
    // Destroying goes through the kept service as well, which the count returning to its starting
    // value confirms.
    ops().destroy(source.release());
    ops().destroy(destination.release());
    EXPECT_EQ(tintaro::test::testHost().envelopes.liveCount(), liveBefore);
}

class InterfaceEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        // Messages are still recorded but not printed, so the expected errors do not clutter the
        // test output. The list is emptied so that a test can count from zero.
        tintaro::test::testHost().messages.setPrinted(false);
        tintaro::test::testHost().messages.clearRecorded();
    }
    void TearDown() override {
        // The tests withhold services and do not give them back themselves, so this has to happen
        // here for whatever runs next.
        tintaro::test::testHost().restoreDefaultServices();
        tintaro::test::testHost().messages.clearRecorded();
        tintaro::test::testHost().messages.setPrinted(true);
    }
    int32_t enter(int32_t version) {
        // The entry is looked up in the loaded module by class and server name, so these tests go
        // the way a host would rather than calling the function directly.
        const ServerEntry entry =
            tintaro::test::testServer().module.findServer("ShaderInterface", "Tintaro");
        return entry(version, tintaro::host::enterWith(tintaro::test::testHost()), instance.get(),
                     nullptr);
    }
    Instance instance;
};

TEST_F(InterfaceEntry, RefusesOtherVersionsSilently) {
    EXPECT_EQ(enter(2), serverBadVersion);
    EXPECT_TRUE(tintaro::test::testHost().messages.recorded().empty());
}

TEST_F(InterfaceEntry, WithoutInfoMessagesReportsAMissingServiceAndShowsNothing) {
    // With the message service itself absent there is nothing to show an error through, so the
    // result code is the only report.
    tintaro::test::testHost().registry.withhold(GLOBAL_INFO_MESSAGES, true);
    EXPECT_EQ(enter(1), serverMissingService);
    EXPECT_TRUE(tintaro::test::testHost().messages.recorded().empty());
}

TEST_F(InterfaceEntry, WithoutThePanelToolkitShowsTheTwoLineError) {
    // The message service is still there, so this time the failure is also shown, as one error
    // message with two lines.
    tintaro::test::testHost().registry.withhold(GLOBAL_PANEL_SERVICES, true);
    EXPECT_EQ(enter(1), serverMissingService);
    ASSERT_EQ(tintaro::test::testHost().messages.recorded().size(), 1u);
    EXPECT_TRUE(tintaro::test::testHost().messages.recorded()[0].error);
    EXPECT_EQ(tintaro::test::testHost().messages.recorded()[0].line1,
              "Unable to activate global LWPanelServices");
    EXPECT_EQ(tintaro::test::testHost().messages.recorded()[0].line2,
              "please add plugin lwpanels.p");
}

} // namespace
