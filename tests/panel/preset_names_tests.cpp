// Preset names as a user gives them in the file requester: spaces, letters
// beyond ASCII, both separators, a read-only file and a folder path beyond
// 260 characters. Each is a Save and a Load through the panel's buttons, and
// the folder is listed as the system holds it (FindFirstFileW on Windows).
#include <algorithm>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "host/services/info_messages.h"
#include "persist/format/preset_format.h"
#include "persist/preset_instance.h"
#include "tests/panel/panel_fixture.h"
#include "tests/persist/format/sample_settings.h"
#include "tests/persist/format/scratch_folder.h"
#include "tests/support/envelopes.h"

namespace tintaro::test {
namespace {

class PresetFileNames : public PanelTest {
  protected:
    std::vector<uint8_t> working() const { return format::encodePreset(captureSettings(work())); }
    void save(const std::string &name) { control("Save").fireText(name); }
    void load(const std::string &name) { control("Load").fireText(name); }
    // Something in the working copy changed, so that a Load shows.
    void change() {
        control("Dynamic Morph").fire(1 - control("Dynamic Morph").integer);
        control("Add Key").fire(0);
    }
};

TEST_F(PresetFileNames, EachNameIsSavedUnderItselfAndLoadsBack) {
    struct Case {
        std::string given;  // as the requester returns it, without ".tnx"
        std::string stored; // the name in the folder, in UTF-8
        bool here = true;   // whether the case applies on this system
    };
#ifdef _WIN32
    constexpr bool windows = true;
    // Valid UTF-8 in a UTF-8 code page, so not a case of its own there.
    const bool ansi1252 = GetACP() == 1252;
#else
    constexpr bool windows = false;
    const bool ansi1252 = false;
#endif
    ScratchFolder folder("names");
    ASSERT_TRUE(makeFolder(folder / "sub"));
    const Case cases[] = {
        {folder / "two  spaced name ", "two  spaced name .tnx"},
        {folder / "pr\xc3\xa9set", "pr\xc3\xa9set.tnx"},
        {folder / "\xe2\x82\xac price", "\xe2\x82\xac price.tnx"},
        {folder / "\xe5\xa4\x95\xe7\x84\xbc\xe3\x81\x91",
         "\xe5\xa4\x95\xe7\x84\xbc\xe3\x81\x91.tnx"},
        {folder / "palette \xf0\x9f\x8e\xa8", "palette \xf0\x9f\x8e\xa8.tnx"},
        {folder.path() + "/forward", "forward.tnx"},
        // Not valid UTF-8, so read in the ANSI code page: é in Windows-1252.
        // On POSIX the bytes are the name.
        {folder / "caf\xe9", windows ? "caf\xc3\xa9.tnx" : "caf\xe9.tnx", !windows || ansi1252},
        // A backslash separates only on Windows; elsewhere it is a letter of the name.
        {folder.path() + "\\back", "back.tnx", windows},
    };
    instanceWith(sampleSettings(3, {0, 9}));
    std::vector<std::string> expected;
    withPanel([&] {
        for (const Case &c : cases) {
            if (!c.here) continue;
            SCOPED_TRACE(c.stored);
            save(c.given);
            EXPECT_TRUE(test::testHost().messages.recorded().empty())
                << test::testHost().messages.recorded().back().line2;
            expected.push_back(c.stored);
            std::sort(expected.begin(), expected.end());
            std::vector<std::string> found = namesIn(folder.path());
            found.erase(std::find(found.begin(), found.end(), "sub"));
            EXPECT_EQ(found, expected); // the name as given, and no temporary
            const std::vector<uint8_t> saved = working();
            change();
            ASSERT_NE(working(), saved);
            load(c.given + ".tnx");
            EXPECT_EQ(working(), saved);
            EXPECT_EQ(control("Save").text, c.given + ".tnx");
        }
    });
}

TEST_F(PresetFileNames, AReadOnlyPresetIsNotReplacedButLoads) {
    ScratchFolder folder("read-only");
    const std::string file = folder / "kept.tnx";
    const SettingsData kept = sampleSettings(2, {4});
    ASSERT_TRUE(putFile(file, format::encodePreset(kept)));
    ASSERT_TRUE(setReadOnly(file, true));
    withPanel([&] {
        save(file);
        ASSERT_EQ(test::testHost().messages.recorded().size(), 1u);
        EXPECT_EQ(test::testHost().messages.recorded()[0].line1,
                  "Tintaro: the preset was not saved");
        EXPECT_EQ(test::testHost().messages.recorded()[0].line2, file + ": the file is read-only");
        load(file);
        EXPECT_EQ(working(), format::encodePreset(kept));
    });
    EXPECT_EQ(contentsOf(file), format::encodePreset(kept));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"kept.tnx"});
    setReadOnly(file, false);
}

TEST_F(PresetFileNames, AFolderPathBeyond260CharactersWorks) {
    ScratchFolder folder("deep");
    std::string deep = folder.path();
    while (deep.size() <= 270) {
        deep += separator + std::string(45, 'f');
        ASSERT_TRUE(makeFolder(deep)) << deep;
    }
    const std::string file = deep + separator + "deep \xc3\xa9";
    withPanel([&] {
        save(file);
        EXPECT_TRUE(test::testHost().messages.recorded().empty());
        EXPECT_EQ(namesIn(deep), std::vector<std::string>{"deep \xc3\xa9.tnx"});
        const std::vector<uint8_t> saved = working();
        change();
        load(file + ".tnx");
        EXPECT_EQ(working(), saved);
    });
}

} // namespace
} // namespace tintaro::test
