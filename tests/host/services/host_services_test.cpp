// Render memory, info messages, the global lookup and the memory states.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/services/envelope_service.h"
#include "host/services/info_messages.h"
#include "host/services/memory_state.h"
#include "host/services/registry.h"
#include "host/services/render_memory.h"

namespace {

using namespace tintaro::host;

// The blocks are kept for the whole process, so the test clears them first; a block left under the
// same name would break the first lookup.
TEST(RenderMemory, BlocksAreZeroFilledAndFoundByName) {
    clearRenderMemory();
    const RenderMemoryService &memory = renderMemoryService();
    EXPECT_EQ(memory.find("Tintaro"), nullptr);
    auto *block = static_cast<unsigned char *>(memory.create("Tintaro", 24));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(block[i], 0) << i;
    // Finding the block again must give the same address. A second create under another name must
    // not move it either, because callers go on using the raw pointer they were given.
    std::memset(block, 0xab, 24);
    EXPECT_EQ(memory.find("Tintaro"), block);
    EXPECT_EQ(memory.find("Other"), nullptr);
    void *other = memory.create("Other", 8);
    EXPECT_NE(other, block);
    EXPECT_EQ(memory.find("Tintaro"), block);
    clearRenderMemory();
    EXPECT_EQ(memory.find("Tintaro"), nullptr);
}

TEST(RenderMemory, RefusesNullNamesAndSizesBelowOne) {
    const RenderMemoryService &memory = renderMemoryService();
    EXPECT_EQ(memory.create(nullptr, 8), nullptr);
    EXPECT_EQ(memory.create("Zero", 0), nullptr);
    EXPECT_EQ(memory.create("Negative", -24), nullptr);
    EXPECT_EQ(memory.find(nullptr), nullptr);
    // A refused create must not leave its name behind, or a later find would report a block that
    // does not exist.
    EXPECT_EQ(memory.find("Zero"), nullptr);
}

TEST(InfoMessages, ErrorsAndInformationAreRecorded) {
    setMessagesPrinted(false);
    clearRecordedMessages();
    infoMessageService().error("first line", "second line");
    // slot0 is the call for plain information: its entry has the error flag off. The null second
    // line is recorded as an empty string, so readers of the record need no null check.
    infoMessageService().slot0("note", nullptr);
    ASSERT_EQ(recordedMessages().size(), 2u);
    EXPECT_TRUE(recordedMessages()[0].error);
    EXPECT_EQ(recordedMessages()[0].line1, "first line");
    EXPECT_EQ(recordedMessages()[0].line2, "second line");
    EXPECT_FALSE(recordedMessages()[1].error);
    EXPECT_EQ(recordedMessages()[1].line2, "");
    clearRecordedMessages();
    EXPECT_TRUE(recordedMessages().empty());
    setMessagesPrinted(true);
}

// Withheld and registered services outlast a single test, so each one ends by putting the defaults
// back, even when an assertion has cut it short.
class GlobalLookup : public ::testing::Test {
  protected:
    void TearDown() override { restoreDefaultServices(); }
};

TEST_F(GlobalLookup, ServesTheStandInServicesByName) {
    EXPECT_EQ(globalLookup(GLOBAL_RENDER_MEMORY, 0), &renderMemoryService());
    EXPECT_EQ(globalLookup(GLOBAL_ENVELOPE_HANDLER, 0), &envelopeService());
    EXPECT_EQ(globalLookup(GLOBAL_INFO_MESSAGES, 0), &infoMessageService());
    // The panel services have no default table, so their name gives null just as an unknown name
    // does, until a test registers one.
    EXPECT_EQ(globalLookup(GLOBAL_PANEL_SERVICES, 0), nullptr);
    EXPECT_EQ(globalLookup("Unknown", 0), nullptr);
    EXPECT_EQ(globalLookup(nullptr, 0), nullptr);
}

TEST_F(GlobalLookup, AnyServiceCanBeWithheldAndGivenBack) {
    for (const char *name : {GLOBAL_RENDER_MEMORY, GLOBAL_ENVELOPE_HANDLER, GLOBAL_INFO_MESSAGES}) {
        SCOPED_TRACE(name);
        // The address is read before withholding. Getting the same one back shows that withholding
        // hides a service and does not forget it.
        const void *table = globalLookup(name, 0);
        withholdService(name, true);
        EXPECT_EQ(globalLookup(name, 0), nullptr);
        withholdService(name, false);
        EXPECT_EQ(globalLookup(name, 0), table);
    }
}

TEST_F(GlobalLookup, RegisteredServicesAreServedUntilRestore) {
    // Only the address of this int matters; nothing here reads through it. Being static, it stays
    // valid however long the registry keeps the pointer.
    static const int panelTable = 0;
    registerService(GLOBAL_PANEL_SERVICES, &panelTable);
    EXPECT_EQ(globalLookup(GLOBAL_PANEL_SERVICES, 0), &panelTable);
    withholdService(GLOBAL_PANEL_SERVICES, true);
    EXPECT_EQ(globalLookup(GLOBAL_PANEL_SERVICES, 0), nullptr);
    // Restoring goes further than ending the withholding: the registered table is dropped too, so
    // its name gives null again, while the default services are still served.
    restoreDefaultServices();
    EXPECT_EQ(globalLookup(GLOBAL_PANEL_SERVICES, 0), nullptr);
    EXPECT_EQ(globalLookup(GLOBAL_INFO_MESSAGES, 0), &infoMessageService());
}

TEST(MemoryStates, ReadDeliversWhatIsLeftAndSaveAppends) {
    MemorySaveState saver;
    const SaveState save = saver.state();
    EXPECT_EQ(save.mode, 0);
    // Write returns the number of bytes it took, and each call adds to the end: 3, 2 and 0 bytes
    // make the 5 checked below.
    EXPECT_EQ(save.write(save.userData, "abc", 3), 3);
    EXPECT_EQ(save.write(save.userData, "de", 2), 2);
    EXPECT_EQ(save.write(save.userData, "x", 0), 0);
    ASSERT_EQ(saver.bytes().size(), 5u);

    MemoryLoadState loader(saver.bytes());
    const LoadState load = loader.state();
    char buffer[8] = {};
    // Of the five bytes "abcde" the first read takes 2. The next asks for 8 and gets the 3 that
    // are left, and after that reads return 0. A short count is thus the sign of the end, not an
    // error.
    EXPECT_EQ(load.read(load.userData, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    EXPECT_EQ(load.read(load.userData, buffer, 8), 3);
    EXPECT_EQ(std::string(buffer, 3), "cde");
    EXPECT_EQ(load.read(load.userData, buffer, 8), 0);
    // A negative length reads nothing and leaves the position at 5, where the last byte was
    // delivered.
    EXPECT_EQ(load.read(load.userData, buffer, -1), 0);
    EXPECT_EQ(loader.position(), 5u);
    // The optional second argument is passed on as the mode of the state.
    EXPECT_EQ(MemoryLoadState(saver.bytes(), 3).state().mode, 3);
}

} // namespace
