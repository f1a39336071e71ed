// The file layer on every platform, through the preset writer and reader
// that report its faults: each step of a save failing in turn, refusals, and
// names beyond ASCII and beyond 260 characters. The POSIX-only cases
// (devices, FIFOs, owners) are in tests/persist/format/preset_file_tests.cpp.
#include <cstring>

#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#endif

#include "base/file_system.h"
#include "persist/format/preset_file.h"
#include "persist/format/preset_format.h"
#include "tests/base/planned_fault.h"
#include "tests/persist/format/preset_text.h"
#include "tests/persist/format/sample_settings.h"
#include "tests/persist/format/scratch_folder.h"

namespace tintaro::test {
namespace {

using base::files::Step;

// A system error of each platform's own, and the words the system has for it.
#ifdef _WIN32
constexpr int diskFull = ERROR_DISK_FULL;
// Gives the text Windows has for a system error code, cut to the form in which the error messages
// compared below carry it.
std::string wordsFor(int code) {
    char *text = nullptr;
    // With the allocate flag the call stores a new buffer's address in text, which is why a
    // pointer to that pointer is passed, cast to the type the signature asks for. Inserts are
    // ignored because no arguments are supplied for placeholders such as %1.
    FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char *>(&text), 0, nullptr);
    // A failed call leaves text null, which gives empty words; LocalFree accepts null.
    std::string words = text != nullptr ? text : "";
    LocalFree(text);
    // System messages end in a full stop and a line break, so trailing ones are cut one by one:
    // "disk full.\r\n" becomes "disk full".
    while (!words.empty() && std::strchr("\r\n .", words.back()) != nullptr)
        words.pop_back();
    return words;
}
#else
constexpr int diskFull = ENOSPC;
std::string wordsFor(int code) { return std::strerror(code); }
#endif

// Runs eight failing saves, four steps on two targets each: a file that exists and a name not yet
// taken.
TEST(FileSystem, EachFailingStepIsNamedWithItsReasonAndLeavesNoTemporary) {
    struct Case {
        Step step;
        const char *words;
    };
    const Case cases[] = {
        {Step::create, "cannot be created"},
        {Step::write, "cannot be written"},
        {Step::flush, "cannot be flushed to disk"},
        {Step::replace, "cannot be replaced"},
    };
    ScratchFolder folder("steps");
    // The old file and the new settings come from different arguments, so that a save which
    // reached the file would show in its bytes.
    const std::vector<uint8_t> old = format::encodePreset(sampleSettings(1, {}));
    const std::string existing = folder / "kept.tnx";
    ASSERT_TRUE(putFile(existing, old));
    const SettingsData settings = sampleSettings(3, {0, 7});
    for (const Case &c : cases) {
        for (const std::string &file : {existing, folder / "new.tnx"}) {
            // The inner parentheses make a std::string first; two plain character pointers could
            // not be added.
            SCOPED_TRACE(c.words + (" " + file));
            // A planned fault is used up by the step that meets it, so it is set again for each
            // save and none is left over for the saves after the loop.
            base::files::failNextForTesting(c.step, diskFull);
            std::string error;
            EXPECT_FALSE(test::writePresetText(file, settings, error));
            EXPECT_EQ(error, file + ": " + c.words + ": " + wordsFor(diskFull));
            // One check covers both targets: neither a temporary nor a partly made new.tnx may
            // stand beside the old file.
            EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"kept.tnx"});
            EXPECT_EQ(contentsOf(existing), old);
        }
    }
    // And once nothing is made to fail, the same saves succeed.
    std::string error;
    ASSERT_TRUE(test::writePresetText(existing, settings, error)) << error;
    EXPECT_EQ(contentsOf(existing), format::encodePreset(settings));
}

// The file holds a valid preset, so only the planned fault can make the read fail.
TEST(FileSystem, FailedReadsAreNamedAndLeaveTheTarget) {
    ScratchFolder folder("reads");
    const std::string file = folder / "good.tnx";
    ASSERT_TRUE(putFile(file, format::encodePreset(sampleSettings(2, {1}))));
    for (const Step step : {Step::open, Step::read}) {
        base::files::failNextForTesting(step, diskFull);
        // The target starts with settings other than the file's, so a read that changed it before
        // failing would be noticed.
        SettingsData target = sampleSettings(1, {});
        std::string error;
        EXPECT_FALSE(test::readPresetText(file, target, error));
        EXPECT_EQ(error, file +
                             (step == Step::open ? ": cannot be opened: " : ": cannot be read: ") +
                             wordsFor(diskFull));
        // Settings are compared through their encoded bytes.
        EXPECT_EQ(format::encodePreset(target), format::encodePreset(sampleSettings(1, {})));
    }
}

TEST(FileSystem, RefusalsSayWhyAndChangeNothing) {
    ScratchFolder folder("refusals");
    const std::string locked = folder / "locked.tnx";
    ASSERT_TRUE(putFile(locked, {7, 7, 7}));
    ASSERT_TRUE(setReadOnly(locked, true));
    ASSERT_TRUE(makeFolder(folder / "folder.tnx"));
    struct Case {
        // The error is the expected beginning of the message: whole for the first two cases, and
        // up to the system's own reason for the missing folder.
        std::string path, error;
    };
    const Case cases[] = {
        {locked, locked + ": the file is read-only"},
        {folder / "folder.tnx", folder / "folder.tnx" + ": Is a directory"},
        {folder / "missing" + separator + "x.tnx",
         folder / "missing" + separator + "x.tnx" + ": cannot be created: "},
    };
    for (const Case &c : cases) {
        std::string error;
        EXPECT_FALSE(test::writePresetText(c.path, sampleSettings(1, {}), error));
        // Only as many characters as expected are compared; a shorter message simply differs, as
        // substr from 0 cannot throw.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
        EXPECT_GT(error.size(), c.path.size() + 2 + 12) << error; // a reason after the words
    }
    EXPECT_EQ(contentsOf(locked), (std::vector<uint8_t>{7, 7, 7}));
    // The missing folder is absent here too: a save does not create the folders on its path.
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"folder.tnx", "locked.tnx"}));
    // Windows will not delete a read-only file, so the flag is cleared before the scratch folder
    // goes out of scope.
    setReadOnly(locked, false);
}

// Beyond MAX_PATH on Windows: supported, with the \\?\ prefix.
TEST(FileSystem, PathsLongerThan260CharactersWork) {
    ScratchFolder folder("long");
    std::string deep = folder.path();
    // Each pass adds a separator and 40 letters and creates that one level, so a parent exists
    // before its child and no single name comes near the usual limit of 255. The folder's path
    // alone ends up at 300 characters or more.
    while (deep.size() < 300) {
        deep += separator + std::string(40, 'd');
        ASSERT_TRUE(makeFolder(deep)) << deep;
    }
    const std::string file = deep + separator + "long path preset.tnx";
    const SettingsData settings = sampleSettings(2, {4});
    std::string error;
    ASSERT_TRUE(test::writePresetText(file, settings, error)) << error;
    ASSERT_TRUE(test::writePresetText(file, settings, error)) << error; // replaced
    EXPECT_EQ(namesIn(deep), std::vector<std::string>{"long path preset.tnx"});
    SettingsData read;
    ASSERT_TRUE(test::readPresetText(file, read, error)) << error;
    EXPECT_EQ(format::encodePreset(read), format::encodePreset(settings));

    // The longest name a folder takes: the temporary's name is short whatever the file's.
    const std::string longest = std::string(251, 'n') + ".tnx";
    // 251 letters and ".tnx" make 255, the usual limit for one name, so a temporary named by
    // adding to the file's name could not be created.
    ASSERT_TRUE(test::writePresetText(deep + separator + longest, settings, error)) << error;
    EXPECT_EQ(namesIn(deep), (std::vector<std::string>{"long path preset.tnx", longest}));
}

#ifdef _WIN32
TEST(FileSystem, AFileOpenElsewhereIsASharingViolation) {
    ScratchFolder folder("shared");
    const std::string file = folder / "open.tnx";
    ASSERT_TRUE(putFile(file, {1, 2, 3}));
    const std::wstring name(file.begin(), file.end()); // the scratch folder's name is ASCII
    // Share mode 0 keeps others from opening, replacing or deleting the file while this handle is
    // open. The save gets as far as its last step and fails there, as the message checked below
    // shows.
    const HANDLE held = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string error;
    // The result is kept and the handle closed before anything is checked, since contentsOf could
    // not open the file while it is held.
    const bool written = test::writePresetText(file, sampleSettings(1, {}), error);
    CloseHandle(held);
    EXPECT_FALSE(written);
    EXPECT_NE(error.find(file + ": cannot be replaced: "), std::string::npos) << error;
    EXPECT_NE(error.find("sharing violation"), std::string::npos) << error;
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"open.tnx"});
    EXPECT_EQ(contentsOf(file), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(FileSystem, AReplacedFileKeepsItsAttributes) {
    ScratchFolder folder("attributes");
    const std::string file = folder / "hidden.tnx";
    ASSERT_TRUE(putFile(file, {1}));
    const std::wstring name(file.begin(), file.end());
    // The archive flag is set as well but left out of the comparison below, because Windows sets
    // it by itself when files are written.
    ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    std::string error;
    ASSERT_TRUE(test::writePresetText(file, sampleSettings(1, {}), error)) << error;
    // Hidden must survive and read-only must not appear. A failed query returns all bits set,
    // which includes read-only and so fails the check too.
    EXPECT_EQ(GetFileAttributesW(name.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"hidden.tnx"});
}
#endif

} // namespace
} // namespace tintaro::test
