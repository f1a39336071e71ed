// Preset Load and Save from the panel: names, paths, failures reported, and
// a round trip through the working copy.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/services/info_messages.h"
#include "panel/panel_state.h"
#include "panel/presets.h"
#include "persist/format/preset_file.h"
#include "persist/format/preset_format.h"
#include "persist/preset_instance.h"
#include "tests/panel/panel_fixture.h"
#include "tests/persist/format/preset_text.h"
#include "tests/persist/format/sample_settings.h"
#include "tests/render/reference_shade.h"
#include "tests/support/envelopes.h"

namespace tintaro::test {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own for preset files, and drives Load and Save by firing the
// panel's buttons with a name, as if the file requester had returned it.
class PresetTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name and process id together keep runs side by side apart. A process id can come
        // round again, so leftovers under the same name are removed before the folder is made.
        folder_ = fs::temp_directory_path() /
                  ("tintaro-panel-" + std::string(test->name()) + "-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        fs::remove_all(folder_);
        PanelTest::TearDown();
    }
    std::string path(const std::string &name) const { return (folder_ / name).string(); }
    // A file that cannot be opened reads as an empty vector, so a missing preset shows up as a
    // size or content mismatch, not as an error of its own.
    static std::vector<uint8_t> contents(const std::string &file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void put(const std::string &file, const std::vector<uint8_t> &bytes) {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    void save(const std::string &name) { control("Save").fireText(name); }
    void load(const std::string &name) { control("Load").fireText(name); }

    fs::path folder_;
};

// Checks the two name functions without a panel. The size argument counts bytes with the
// terminating null, and a result that does not fit is refused or replaced, not cut.
TEST(PresetNames, SaveNamesAndBrowsePatterns) {
    struct Case {
        const char *given, *saved, *pattern;
    };
    // The rows pin the suffix rule: .tnx and .TNX count as present, even in the middle of a name
    // as in red.tnx.old, while the mixed case .Tnx does not and gets a second suffix. The pattern
    // keeps everything up to the last separator of either kind.
    const Case cases[] = {
        {"C:\\presets\\red", "C:\\presets\\red.tnx", "C:\\presets\\*.tnx"},
        {"red.tnx.old", "red.tnx.old", "*.tnx"},
        {"blue.Tnx", "blue.Tnx.tnx", "*.tnx"},
        {"GREEN.TNX", "GREEN.TNX", "*.tnx"},
        {"/home/ann/looks/warm", "/home/ann/looks/warm.tnx", "/home/ann/looks/*.tnx"},
        {"mixed/dir\\name", "mixed/dir\\name.tnx", "mixed/dir\\*.tnx"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        std::string saved;
        EXPECT_TRUE(panel::presetSaveName(c.given, 64, saved));
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(panel::presetBrowsePattern(c.given, 64), c.pattern);
    }
    std::string saved;
    EXPECT_FALSE(panel::presetSaveName("abcdef", 10, saved)); // "abcdef.tnx" needs 11 bytes
    // The longest name that fits: "abcde.tnx" is 9 characters, 10 bytes with the null.
    EXPECT_TRUE(panel::presetSaveName("abcde", 10, saved));
    EXPECT_EQ(panel::presetBrowsePattern("/long/folder/a", 14), "*.tnx");
}

TEST_F(PresetTest, SaveWritesWhatThePanelShowsUnderTheNameUsed) {
    ShaderInstance &instance = newInstance();
    runPanel(instance, 0, [&] {
        // Sets the control's value without firing it, so the working copy still holds the old
        // mode. Save has to collect the shown values itself for the file to contain modeLighten.
        control("Composite Mode  ").integer = modeLighten; // shown, not yet stored
        save(path("red"));
        EXPECT_EQ(std::string(panel::state.presetPath), path("red.tnx"));
        EXPECT_EQ(control("Save").text, path("red")); // the button keeps the user's text
    });
    EXPECT_EQ(instance.settings.compositeMode[0], modeNormal); // cancelled
    // The exact size pins the written form: adding, dropping or reformatting a field of the preset
    // text shows here even if the reader still accepts it.
    EXPECT_EQ(contents(path("red.tnx")).size(), 945u);
    SettingsData read;
    std::string error;
    ASSERT_TRUE(test::readPresetText(path("red.tnx"), read, error)) << error;
    EXPECT_EQ(read.compositeMode[0], modeLighten);
}

// An empty name counts as no choice: the button returns to the pattern, the stored path is emptied
// and no message appears. Only the second save, into a folder that does not exist, may leave a
// message, hence exactly one at the end.
TEST_F(PresetTest, AnEmptySaveNameWritesNothingAndAFailedWriteIsReported) {
    withPanel([&] {
        save("");
        EXPECT_EQ(control("Save").text, "*.tnx");
        EXPECT_EQ(std::string(panel::state.presetPath), "");
        EXPECT_TRUE(test::testHost().messages.recorded().empty());
        save(path("no-such-folder/x"));
    });
    ASSERT_EQ(test::testHost().messages.recorded().size(), 1u);
    EXPECT_TRUE(test::testHost().messages.recorded()[0].error);
    EXPECT_NE(test::testHost().messages.recorded()[0].line2.find(path("no-such-folder/x.tnx")),
              std::string::npos);
}

TEST_F(PresetTest, NamesTooLongAreRefusedNotCut) {
    const std::string longName = path(std::string(panel::presetPathBytes, 'a'));
    // path("") already ends in the separator, so this name is presetPathBytes - 3 characters long
    // and fits with its null. The four characters of ".tnx" bring it to presetPathBytes + 1, too
    // long even without the null.
    const std::string almost =
        path(std::string(panel::presetPathBytes - 2 - path("").size() - 1, 'b'));
    withPanel([&] {
        save(longName);
        EXPECT_EQ(test::testHost().messages.recorded().size(), 1u);
        save(almost); // fits, but not with ".tnx"
        EXPECT_EQ(test::testHost().messages.recorded().size(), 2u);
        load(longName);
        EXPECT_EQ(test::testHost().messages.recorded().size(), 3u);
        // Still the pattern from SetUp: a refused name must not reach the stored path, in full or
        // in part.
        EXPECT_EQ(std::string(panel::state.presetPath), "*.tnx");
    });
    // Counts the folder's entries: a name cut to fit would have left a file here.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), {}), 0);
}

TEST_F(PresetTest, LoadSetsTheButtonsAndReplacesTheWorkingCopy) {
    SettingsData settings = sampleSettings(2, {3, 18});
    // A version that differs from the current one, so that the check on work().version shows the
    // load putting in the module's own and not the file's.
    settings.version = 77;
    std::string error;
    ASSERT_TRUE(test::writePresetText(path("warm.tnx"), settings, error)) << error;
    ShaderInstance &instance = newInstance();
    const RecordSnapshot before = snapshot(instance);
    // The panel opens on spectrum 3, so the controls compared after the load show index 3 of the
    // per-spectrum settings rather than index 0.
    panel::state.currentSpectrum = 3;
    runPanel(instance, 0, [&] {
        // Each Add makes the new key current: 0 of 1 key becomes 1 of 2, then 2 of 3. The > that
        // follows is already at the end and changes nothing. With two keys loaded, current key 2
        // no longer exists and has to come down to 1.
        control("Add Key").fire(0);
        control("Add Key").fire(0);
        control(">").fire(0);
        load(path("warm.tnx"));
        EXPECT_EQ(control("Save").text, path("warm.tnx"));
        EXPECT_EQ(control("Load").text, path("*.tnx"));
        EXPECT_EQ(panel::state.currentKey, 1); // key 2 of 3 was current; the preset has 2
        EXPECT_EQ(control("Key No.").text, "1 / 1");
        EXPECT_EQ(work().version, currentVersion);
        EXPECT_EQ(work().compositeMode[3], settings.compositeMode[3]);
        EXPECT_EQ(control("Composite Mode  ").integer, settings.compositeMode[3]);
        EXPECT_EQ(control("E", 0).integer, 1);
        EXPECT_EQ(work().linkRole, settings.linkRole);
        EXPECT_EQ(control("Dynamic Morph").integer, settings.dynamicMorph);
        // The slots keep their descriptors.
        EXPECT_NE(envelopeOf(work(), groupTextureOpacity, 3).descriptor, nullptr);
    });
    EXPECT_EQ(snapshot(instance), before); // cancelled
}

// A preset loaded in the panel and kept with OK is shaded at once, before
// the host's next frame; then flags finds its channels, and the frame its
// tables and envelopes.
TEST_F(PresetTest, ALoadedPresetKeptWithOkIsShadedAtOnce) {
    const SettingsData settings = sampleSettings(2, {0, 7, 11});
    base::Fault fault;
    ASSERT_TRUE(format::writePresetFile(path("warm.tnx"), settings, fault))
        << base::describe(fault);
    ShaderInstance &instance = newInstance();
    // Puts the instance through a full first frame with its default settings, so that whatever
    // init, flags and the frame prepared belongs to the old settings when the preset replaces
    // them.
    init(&instance);
    flags(&instance);
    frameUpdate(&instance, 0, 0.0);
    // Closing with 1 is OK, so the loaded settings move from the working copy to the instance. The
    // assertion after it makes sure the shading checks do not merely compare the defaults.
    runPanel(instance, 1, [&] { load(path("warm.tnx")); });
    ASSERT_EQ(instance.settings.compositeMode[3], settings.compositeMode[3]);
    EXPECT_TRUE(everySampleAsReference(evaluate, &instance)) << "before flags";
    flags(&instance);
    EXPECT_TRUE(everySampleAsReference(evaluate, &instance)) << "after flags";
    frameUpdate(&instance, 1, 0.5);
    EXPECT_TRUE(everySampleAsReference(evaluate, &instance)) << "after the next frame";
}

TEST_F(PresetTest, WhatCannotBeLoadedLeavesTheWorkingCopy) {
    std::vector<uint8_t> damaged = format::encodePreset(sampleSettings(3, {0}));
    // Cuts the end off a valid preset, so it is recognised as one and fails only further in. The
    // other file fails at its first bytes and gets a different message.
    damaged.resize(700);
    put(path("damaged.tnx"), damaged);
    put(path("other.tnx"), {'P', 'N', 'G', ' ', 1, 2, 3});
#ifdef _WIN32
    const std::vector<std::string> unreadable = {path("missing.tnx"), path("")};
#else
    ASSERT_EQ(mkfifo(path("pipe.tnx").c_str(), 0600), 0); // opening it would wait for a writer
    const std::vector<std::string> unreadable = {path("missing.tnx"), path(""), path("pipe.tnx")};
#endif
    withPanel([&] {
        // Moves the working copy away from its defaults; otherwise a failed load that reset it
        // would go unnoticed.
        control("Disable").fire(1);
        const std::vector<uint8_t> before = format::encodePreset(captureSettings(work()));
        // path("") is the folder itself. None of these names gives a file to read, and each is
        // passed over without a message while both buttons go back to the pattern.
        for (const std::string &name : unreadable) {
            load(name);
            EXPECT_EQ(control("Load").text, "*.tnx") << name;
            EXPECT_EQ(control("Save").text, "*.tnx") << name;
        }
        EXPECT_TRUE(test::testHost().messages.recorded().empty());
        // Not a preset: said, and neither name points at it.
        load(path("other.tnx"));
        EXPECT_EQ(control("Load").text, "*.tnx");
        EXPECT_EQ(control("Save").text, "*.tnx");
        ASSERT_EQ(test::testHost().messages.recorded().size(), 1u);
        EXPECT_EQ(test::testHost().messages.recorded()[0].line2,
                  path("other.tnx") + ": not a Tintaro preset");
        load(path("damaged.tnx"));
        // Messages add up over the session: the first is from other.tnx, so the damaged preset
        // must add exactly one.
        ASSERT_EQ(test::testHost().messages.recorded().size(), 2u);
        EXPECT_NE(test::testHost().messages.recorded()[1].line2.find("damaged.tnx"),
                  std::string::npos);
        EXPECT_EQ(format::encodePreset(captureSettings(work())), before);
        EXPECT_EQ(work().disabled, 1);
    });
#ifdef _WIN32
    GTEST_SKIP() << "the FIFO case alone: Windows has no mkfifo (the other cases ran)";
#endif
}

TEST_F(PresetTest, SaveThenLoadGivesTheSameWorkingCopy) {
    ShaderInstance &instance = instanceWith(sampleSettings(4, {0, 8, 18}));
    runPanel(instance, 1, [&] {
        save(path("round"));
        // Taken after the save, so that anything Save itself stores from the controls is part of
        // the comparison.
        const std::vector<uint8_t> saved = format::encodePreset(captureSettings(work()));
        // Three kinds of change for the load to undo: the number of keys, a visit to an envelope's
        // editor, and a plain setting.
        control("Del Key").fire(0);
        control("E", 0).fire(1); // the scripted editor keeps by default: still there
        control("Dynamic Morph").fire(0);
        load(path("round.tnx"));
        EXPECT_EQ(format::encodePreset(captureSettings(work())), saved);
    });
    // Closed with OK, so the instance has the loaded settings: four keys again, where the deletion
    // had left three.
    EXPECT_EQ(instance.settings.morphKeyCount, 4);
}

} // namespace
} // namespace tintaro::test
