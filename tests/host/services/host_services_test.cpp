// Render memory, info messages, the global lookup, the binding the module
// reaches its host through, and the memory states.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/services/host_services.h"
#include "host/services/memory_state.h"

namespace {

using namespace tintaro::host;

// A block keeps its address for as long as it is held: find returns the pointer create gave, even
// after the bytes were overwritten and a second block was made under another name. Once clear has
// run, the name is as unknown as before the first create.
TEST(RenderMemory, BlocksAreZeroFilledAndFoundByName) {
    RenderMemory memory;
    EXPECT_EQ(memory.find("Tintaro"), nullptr);
    auto *block = static_cast<unsigned char *>(memory.create("Tintaro", 24));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(block[i], 0) << i;
    std::memset(block, 0xab, 24);
    EXPECT_EQ(memory.find("Tintaro"), block);
    EXPECT_EQ(memory.find("Other"), nullptr);
    void *other = memory.create("Other", 8);
    EXPECT_NE(other, block);
    EXPECT_EQ(memory.find("Tintaro"), block);
    memory.clear();
    EXPECT_EQ(memory.find("Tintaro"), nullptr);
}

// Every refusal is a null return, and a refused create leaves no entry behind: looking up "Zero"
// afterwards still finds nothing.
TEST(RenderMemory, RefusesNullNamesAndSizesBelowOne) {
    RenderMemory memory;
    EXPECT_EQ(memory.create(nullptr, 8), nullptr);
    EXPECT_EQ(memory.create("Zero", 0), nullptr);
    EXPECT_EQ(memory.create("Negative", -24), nullptr);
    EXPECT_EQ(memory.find(nullptr), nullptr);
    EXPECT_EQ(memory.find("Zero"), nullptr);
}

TEST(InfoMessages, ErrorsAndInformationAreRecorded) {
    HostServices host;
    // Recording does not depend on printing. With printing switched off, both messages below still
    // arrive in recorded().
    host.messages.setPrinted(false);
    const InfoMessageService &table = infoMessageService();
    // The table was fetched before this call and works all the same, because a message goes to the
    // host bound when the slot is called.
    enterWith(host);
    table.error("first line", "second line");
    table.slot0("note", nullptr);
    const std::vector<RecordedMessage> &recorded = host.messages.recorded();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_TRUE(recorded[0].error);
    EXPECT_EQ(recorded[0].line1, "first line");
    EXPECT_EQ(recorded[0].line2, "second line");
    EXPECT_FALSE(recorded[1].error);
    // The null second line passed to slot0 is recorded as an empty string, so readers of the
    // record need no null check.
    EXPECT_EQ(recorded[1].line2, "");
    host.messages.clearRecorded();
    EXPECT_TRUE(host.messages.recorded().empty());
}

TEST(GlobalLookup, ServesTheStandInServicesByName) {
    HostServices host;
    const GlobalLookup lookup = enterWith(host);
    EXPECT_EQ(lookup(GLOBAL_RENDER_MEMORY, 0), &renderMemoryService());
    EXPECT_EQ(lookup(GLOBAL_ENVELOPE_HANDLER, 0), &envelopeService());
    EXPECT_EQ(lookup(GLOBAL_INFO_MESSAGES, 0), &infoMessageService());
    // This name has no default table. It stays null until a test registers one with
    // registry.serve.
    EXPECT_EQ(lookup(GLOBAL_PANEL_SERVICES, 0), nullptr);
    EXPECT_EQ(lookup("Unknown", 0), nullptr);
    EXPECT_EQ(lookup(nullptr, 0), nullptr);
}

TEST(GlobalLookup, AnyServiceCanBeWithheldAndGivenBack) {
    HostServices host;
    const GlobalLookup lookup = enterWith(host);
    for (const char *name : {GLOBAL_RENDER_MEMORY, GLOBAL_ENVELOPE_HANDLER, GLOBAL_INFO_MESSAGES}) {
        SCOPED_TRACE(name);
        // The pointer is read before withholding, so the last check in the loop proves that the
        // same table comes back, not just a non-null one.
        const void *table = lookup(name, 0);
        host.registry.withhold(name, true);
        EXPECT_EQ(lookup(name, 0), nullptr);
        host.registry.withhold(name, false);
        EXPECT_EQ(lookup(name, 0), table);
    }
}

TEST(GlobalLookup, RegisteredServicesAreServedUntilRestore) {
    HostServices host;
    const GlobalLookup lookup = enterWith(host);
    // Only the address matters here: the lookup hands the pointer back and the test never reads
    // through it.
    static const int panelTable = 0;
    host.registry.serve(GLOBAL_PANEL_SERVICES, &panelTable);
    EXPECT_EQ(lookup(GLOBAL_PANEL_SERVICES, 0), &panelTable);
    // Withholding covers registered services as well as the default ones.
    host.registry.withhold(GLOBAL_PANEL_SERVICES, true);
    EXPECT_EQ(lookup(GLOBAL_PANEL_SERVICES, 0), nullptr);
    // Restoring drops the registered panel table, while a default such as the info messages is
    // served as before.
    host.restoreDefaultServices();
    EXPECT_EQ(lookup(GLOBAL_PANEL_SERVICES, 0), nullptr);
    EXPECT_EQ(lookup(GLOBAL_INFO_MESSAGES, 0), &infoMessageService());
}

// The tables act on the host last entered with, and on none once it ends:
// two hosts keep their own blocks, envelopes, messages and lookups.
TEST(Binding, TheTablesReachTheHostLastEnteredWith) {
    // Both tables are fetched once, before any host is entered with, and then used for both hosts.
    // Only the binding decides whose blocks and envelopes a call touches.
    const RenderMemoryService &memory = renderMemoryService();
    const EnvelopeService &envelopes = envelopeService();
    HostServices first, second;
    first.messages.setPrinted(false);
    second.messages.setPrinted(false);

    const GlobalLookup lookup = enterWith(first);
    EXPECT_EQ(boundHost(), &first);
    void *block = memory.create("Tintaro", 8);
    int32_t word = 0;
    void *envelope = envelopes.create(&word);
    infoMessageService().error("to the first", nullptr);
    first.registry.withhold(GLOBAL_RENDER_MEMORY, true);

    EXPECT_EQ(enterWith(second), lookup) << "one lookup function for every host";
    EXPECT_EQ(memory.find("Tintaro"), nullptr);
    // The withhold a few lines up was set in the first host's registry, so the second host still
    // serves render memory.
    EXPECT_NE(lookup(GLOBAL_RENDER_MEMORY, 0), nullptr);
    double value = 5;
    // The handle belongs to the first host. With the second one bound, evaluate returns 1, its
    // failure result, and the second host gains no live envelope.
    EXPECT_EQ(envelopes.evaluate(envelope, 0, &value), 1) << "not an envelope of this host";
    EXPECT_EQ(second.envelopes.liveCount(), 0u);
    EXPECT_TRUE(second.messages.recorded().empty());

    // Going back to the first host finds all its state unchanged: the same block, the live
    // envelope, one message and the withheld service.
    enterWith(first);
    EXPECT_EQ(memory.find("Tintaro"), block);
    EXPECT_TRUE(first.envelopes.isLive(envelope));
    EXPECT_EQ(first.messages.recorded().size(), 1u);
    EXPECT_EQ(lookup(GLOBAL_RENDER_MEMORY, 0), nullptr);
    // The envelope is destroyed while its own host is bound, since the other host does not know
    // the handle.
    envelopes.destroy(envelope);
    EXPECT_EQ(first.envelopes.liveCount(), 0u);
}

TEST(Binding, WithNoHostBoundEverySlotRefuses) {
    {
        HostServices ended;
        enterWith(ended);
    }
    EXPECT_EQ(boundHost(), nullptr);
    int32_t word = 0;
    double value = 5;
    // This host outlives the second one named ended. If the binding fell back to an earlier host,
    // boundHost() would return this one instead of null.
    HostServices other;
    EXPECT_EQ(enterWith(other)(GLOBAL_INFO_MESSAGES, 0), &infoMessageService());
    {
        HostServices ended;
        enterWith(ended);
    }
    EXPECT_EQ(boundHost(), nullptr) << "the binding does not fall back to another host";
    EXPECT_EQ(renderMemoryService().create("Tintaro", 8), nullptr);
    EXPECT_EQ(renderMemoryService().find("Tintaro"), nullptr);
    EXPECT_EQ(envelopeService().create(&word), nullptr);
    EXPECT_EQ(envelopeService().evaluate(nullptr, 0, &value), 1);
    // The failed evaluate also overwrites its output: value held 5 before the call and holds 0
    // after it.
    EXPECT_EQ(value, 0);
    EXPECT_EQ(envelopeService().addKey(nullptr, newKeyRecord({1, 1})), 1); // the key is freed
    // Nothing can be checked here, as no host records the message. The call only has to return.
    infoMessageService().error("nobody", "hears this");
}

// The writes add 3, 2 and 0 bytes, so 5 are saved. Reading 2 leaves 3, so a request for 8 returns
// 3 and the next one returns 0. A negative size also returns 0 and leaves the position at 5.
TEST(MemoryStates, ReadDeliversWhatIsLeftAndSaveAppends) {
    MemorySaveState saver;
    const SaveState save = saver.state();
    EXPECT_EQ(save.mode, 0);
    EXPECT_EQ(save.write(save.userData, "abc", 3), 3);
    EXPECT_EQ(save.write(save.userData, "de", 2), 2);
    EXPECT_EQ(save.write(save.userData, "x", 0), 0);
    ASSERT_EQ(saver.bytes().size(), 5u);

    MemoryLoadState loader(saver.bytes());
    const LoadState load = loader.state();
    char buffer[8] = {};
    EXPECT_EQ(load.read(load.userData, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    EXPECT_EQ(load.read(load.userData, buffer, 8), 3);
    EXPECT_EQ(std::string(buffer, 3), "cde");
    EXPECT_EQ(load.read(load.userData, buffer, 8), 0);
    EXPECT_EQ(load.read(load.userData, buffer, -1), 0);
    EXPECT_EQ(loader.position(), 5u);
    // The second constructor argument is the mode that the load state reports.
    EXPECT_EQ(MemoryLoadState(saver.bytes(), 3).state().mode, 3);
}

} // namespace
