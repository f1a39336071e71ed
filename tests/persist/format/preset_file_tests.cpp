// Preset files on disk: round trip, refusals, and replacing a file safely
// without changing what it is: its mode, the links that lead to it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#endif

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "persist/format/preset_file.h"
#include "persist/format/preset_format.h"
#include "tests/persist/format/preset_text.h"
#include "tests/persist/format/sample_settings.h"

namespace tintaro {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own. The test's name and the process number are part of
// the folder's name, so tests running at the same time in several processes do not meet.
class PresetFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
        directory_ = fs::temp_directory_path() / ("tintaro-preset-" + std::string(test->name()) +
                                                  "-" + std::to_string(::getpid()));
        // An earlier run that was cut short may have left a folder of this name, and its files
        // would upset the counts that the tests make.
        fs::remove_all(directory_);
        fs::create_directories(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }

    std::string path(const char *name) const { return (directory_ / name).string(); }
    // Counts the entries directly in the folder: files, links and subfolders each count as one,
    // and what is inside a subfolder does not count.
    std::size_t fileCount() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory_), {}));
    }
    // Reads to the end of the stream. A file that cannot be opened gives an empty vector and not
    // an error, so comparing with expected bytes also shows that the file is there.
    static std::vector<uint8_t> contents(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Opening for output empties an existing file first and follows links, so the bytes given
    // become the whole contents of the file the path leads to.
    static void put(const std::string &path, const std::vector<uint8_t> &bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    fs::path directory_;
};

TEST_F(PresetFile, WrittenFileReadsBackAndReplacesTheOldOne) {
    const std::string file = path("red.tnx");
    put(file, std::vector<uint8_t>(5000, 0x55));
    const SettingsData settings = test::sampleSettings(4, {1, 12, 18});
    std::string error;
    ASSERT_TRUE(test::writePresetText(file, settings, error)) << error;
    EXPECT_EQ(contents(file), format::encodePreset(settings));
    EXPECT_EQ(fileCount(), 1u); // no temporary left beside it
    SettingsData read;
    ASSERT_TRUE(test::readPresetText(file, read, error)) << error;
    EXPECT_EQ(format::encodePreset(read), format::encodePreset(settings));
}

TEST_F(PresetFile, FailedReadsNameTheFileAndLeaveTheTargetAlone) {
    const std::string damaged = path("damaged.tnx");
    std::vector<uint8_t> bytes = format::encodePreset(defaultSettings());
    bytes.resize(700);
    put(damaged, bytes);
    const std::string huge = path("huge.tnx");
    put(huge, format::encodePreset(defaultSettings()));
    fs::resize_file(huge, format::maxPresetFileBytes + 1);
    const std::string missing = path("missing.tnx");
    const std::string directory = path("folder.tnx");
    fs::create_directory(directory);

    const SettingsData previous = test::sampleSettings(2, {3});
    for (const std::string &file : {damaged, huge, missing, directory}) {
        SCOPED_TRACE(file);
        SettingsData target = previous;
        std::string error;
        EXPECT_FALSE(test::readPresetText(file, target, error));
        EXPECT_EQ(error.rfind(file, 0), 0u) << error;
        EXPECT_EQ(format::encodePreset(target), format::encodePreset(previous));
    }
}

TEST_F(PresetFile, FailedWritesKeepTheOldFile) {
    const std::string file = path("keep.tnx");
    const std::vector<uint8_t> old = format::encodePreset(test::sampleSettings(1, {}));
    put(file, old);
    SettingsData noKeys = defaultSettings();
    noKeys.keys.clear();
    std::string error;
    EXPECT_FALSE(test::writePresetText(file, noKeys, error));
    EXPECT_FALSE(test::writePresetText(path("no-such-folder/x.tnx"), defaultSettings(), error));
    EXPECT_NE(error.find("cannot be created"), std::string::npos) << error;

#ifdef _WIN32
    GTEST_SKIP() << "a write failing part-way needs RLIMIT_FSIZE, which Windows lacks";
#else
    // A file-size limit below the preset's size makes the write fail part-way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 600;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = test::writePresetText(file, test::sampleSettings(3, {0}), error);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written);
    EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;

    EXPECT_EQ(contents(file), old);
    EXPECT_EQ(fileCount(), 1u);
#endif
}

#ifndef _WIN32
fs::perms modeOf(const fs::path &file) { return fs::status(file).permissions(); }

// Tells a replaced file from one written in place: a rename over the file brings in another inode,
// while writing into it keeps the old one.
ino_t inodeOf(const fs::path &file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return info.st_ino;
}

TEST_F(PresetFile, ReplacedFilesKeepTheirPermissionBits) {
    using enum fs::perms;
    const fs::perms modes[] = {owner_read | owner_write, owner_read | owner_write | group_read,
                               owner_all | group_read | group_exec | others_read,
                               owner_read | owner_write | set_gid};
    const SettingsData settings = test::sampleSettings(2, {5});
    for (const fs::perms mode : modes) {
        SCOPED_TRACE(static_cast<int>(mode));
        const std::string file = path("mode.tnx");
        put(file, {1, 2, 3});
        fs::permissions(file, mode);
        std::string error;
        ASSERT_TRUE(test::writePresetText(file, settings, error)) << error;
        EXPECT_EQ(modeOf(file), mode);
        EXPECT_EQ(contents(file), format::encodePreset(settings));
        fs::remove(file);
    }
    // A new file takes the mode the process gives new files.
    const mode_t saved = ::umask(027);
    std::string error;
    const bool written = test::writePresetText(path("new.tnx"), settings, error);
    ::umask(saved);
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(modeOf(path("new.tnx")), owner_read | owner_write | group_read);
}

TEST_F(PresetFile, SymbolicLinksAreWrittenThrough) {
    struct Case {
        const char *what;
        const char *link;
        fs::path pointsAt; // relative to the link's folder, or absolute
        const char *target;
    };
    fs::create_directories(directory_ / "shelf");
    const Case cases[] = {
        {"beside the file", "near.tnx", "real.tnx", "real.tnx"},
        {"into another folder, relative", "far.tnx", "shelf/real.tnx", "shelf/real.tnx"},
        {"absolute", "absolute.tnx", directory_ / "shelf/abs.tnx", "shelf/abs.tnx"},
        {"a chain of two links", "chain.tnx", "near.tnx", "real.tnx"},
        {"to no file yet", "dangling.tnx", "shelf/future.tnx", "shelf/future.tnx"},
    };
    put(path("real.tnx"), {9});
    fs::permissions(path("real.tnx"), fs::perms::owner_read | fs::perms::owner_write);
    put(path("shelf/real.tnx"), {9});
    put(path("shelf/abs.tnx"), {9});
    for (const Case &c : cases)
        fs::create_symlink(c.pointsAt, directory_ / c.link);
    const std::size_t entries = fileCount();
    int seed = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const SettingsData settings = test::sampleSettings(1 + seed++ % 3, {2});
        std::string error;
        ASSERT_TRUE(test::writePresetText(path(c.link), settings, error)) << error;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(directory_ / c.link)));
        EXPECT_EQ(fs::read_symlink(directory_ / c.link), c.pointsAt);
        EXPECT_EQ(contents(path(c.target)), format::encodePreset(settings));
    }
    EXPECT_EQ(modeOf(path("real.tnx")), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fileCount(), entries); // no temporary left, no link replaced by a file
    EXPECT_EQ(std::distance(fs::directory_iterator(directory_ / "shelf"), {}), 3);
}

TEST_F(PresetFile, LinkLoopsAreRefusedAndNothingIsWritten) {
    fs::create_symlink("b.tnx", directory_ / "a.tnx");
    fs::create_symlink("a.tnx", directory_ / "b.tnx");
    std::string error;
    EXPECT_FALSE(test::writePresetText(path("a.tnx"), defaultSettings(), error));
    EXPECT_EQ(error, path("a.tnx") + ": Too many levels of symbolic links");
    EXPECT_EQ(fileCount(), 2u);
}

// Runs write as someone who may not write into directory. As root, to whom
// permission bits mean nothing, that is the user nobody in a child process,
// and file is handed to nobody first; otherwise the folder is made read-only.
bool writeWithoutFolderAccess(const fs::path &directory, const fs::path &file,
                              bool (*write)(const std::string &)) {
    constexpr uid_t nobody = 65534;
    // With read and execute alone the owner can still reach files in the folder but cannot add,
    // rename or remove any.
    if (::geteuid() != 0) {
        fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec);
        // The result is kept so that the folder is made writable again before returning; otherwise
        // TearDown could not remove what is in it.
        const bool written = write(file.string());
        fs::permissions(directory, fs::perms::owner_all);
        return written;
    }
    // Mode 0755 lets nobody look up names in the folder but not create any. It is set outright,
    // since the umask decided the mode the folder was made with.
    fs::permissions(directory, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
    // A path that does not exist yet is left alone, so the same function also serves for trying to
    // make a new file.
    if (fs::exists(file) && ::chown(file.c_str(), nobody, nobody) != 0) return false;
    // Giving up root cannot be undone, so it happens in a child and the test process keeps its
    // rights for the later steps and the clean-up.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group has to change first: once the user is no longer root, the process may not
        // change its group.
        const bool dropped = ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
        ::_exit(dropped && write(file.string()) ? 0 : 1);
    }
    // The child leaves through _exit, which skips exit handlers and does not write out buffered
    // output copied from the parent. Only its exit status comes back, with 0 for success.
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal counts as a failure as well.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool writeSample(const std::string &file) {
    std::string error;
    return test::writePresetText(file, test::sampleSettings(3, {0, 18}), error);
}

// A folder that takes no new file cannot take a replacement either: the
// file is not rewritten in place (that would not be atomic), and the
// refusal names the folder.
TEST_F(PresetFile, AFolderThatCannotBeWrittenIsNamedAndTheFileKept) {
    const fs::path file = directory_ / "locked.tnx";
    const std::vector<uint8_t> old(6000, 0x55);
    put(file.string(), old);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    const ino_t inode = inodeOf(file);
    EXPECT_TRUE(writeWithoutFolderAccess(directory_, file, [](const std::string &name) {
        std::string error;
        const bool written = test::writePresetText(name, test::sampleSettings(3, {0, 18}), error);
        return !written && error == name + ": its folder '" +
                                        fs::path(name).parent_path().string() +
                                        "' is not writable (Permission denied), so the file "
                                        "cannot be replaced";
    }));
    EXPECT_EQ(contents(file.string()), old);
    EXPECT_EQ(inodeOf(file), inode);
    EXPECT_FALSE(writeWithoutFolderAccess(directory_, directory_ / "new.tnx", writeSample));
    EXPECT_EQ(fileCount(), 1u);
}

// A read-only file is refused for an ordinary user and for root alike.
TEST_F(PresetFile, AReadOnlyFileIsRefusedForEveryUser) {
    const fs::path file = directory_ / "read-only.tnx";
    const std::vector<uint8_t> old(300, 0x44);
    put(file.string(), old);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    std::string error;
    EXPECT_FALSE(test::writePresetText(file.string(), test::sampleSettings(1, {}), error));
    EXPECT_EQ(error, file.string() + ": the file is read-only");
    if (::geteuid() == 0) {
        // As nobody, a file of root's that nobody may write (0644), in a folder nobody may write
        // to.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::others_read);
        fs::permissions(directory_, fs::perms::owner_all | fs::perms::others_all);
        const pid_t child = ::fork();
        if (child == 0) {
            std::string reason;
            const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
            const bool written =
                test::writePresetText(file.string(), test::sampleSettings(1, {}), reason);
            ::_exit(dropped && !written && reason == file.string() + ": the file is read-only" ? 0
                                                                                               : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(contents(file.string()), old);
    EXPECT_EQ(fileCount(), 1u);
}

// Root's save keeps a user's file that user's: owner and group carry over.
TEST_F(PresetFile, AReplacedFileKeepsItsOwner) {
    // An ordinary user may not give files away, so the situation cannot be set up without root.
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    const fs::path file = directory_ / "theirs.tnx";
    put(file.string(), {1});
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    // The save runs as root, so a replacement file would belong to root unless its owner and group
    // were set from the old file.
    ASSERT_TRUE(writeSample(file.string()));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    // st_mode also holds the file type; the mask keeps the permission bits and the three special
    // ones above them.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(contents(file.string()), format::encodePreset(test::sampleSettings(3, {0, 18})));
}

// Devices and FIFOs are written in place, never replaced by a file, also
// through a link. The devices are made here, never the system's own.
TEST_F(PresetFile, DevicesAndFifosAreWrittenNotReplaced) {
    const std::string null = path("null"), full = path("full"), fifo = path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reading end open first: a FIFO that no program reads is refused at
    // once. The preset fits in the pipe, so it is read once the save is done.
    const int end = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(end, 0);
    std::string error;
    const bool throughPipe = writeSample(fifo);
    std::vector<uint8_t> piped;
    uint8_t buffer[256];
    for (ssize_t got; (got = ::read(end, buffer, sizeof buffer)) > 0;)
        piped.insert(piped.end(), buffer, buffer + got);
    ::close(end);
    EXPECT_TRUE(throughPipe);
    EXPECT_EQ(piped, format::encodePreset(test::sampleSettings(3, {0, 18})));
    EXPECT_TRUE(fs::is_fifo(fifo));

    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make device nodes here";
    fs::create_symlink("null", directory_ / "to-null.tnx");
    EXPECT_TRUE(writeSample(null));
    EXPECT_TRUE(writeSample(path("to-null.tnx")));
    EXPECT_FALSE(test::writePresetText(full, test::sampleSettings(1, {}), error));
    EXPECT_EQ(error, full + ": cannot be written: No space left on device");
    EXPECT_TRUE(fs::is_character_file(null));
    EXPECT_TRUE(fs::is_character_file(full));
    EXPECT_TRUE(fs::is_symlink(directory_ / "to-null.tnx"));
    EXPECT_EQ(fileCount(), 4u);
    // Reading one is refused, never waited on.
    SettingsData target = test::sampleSettings(1, {});
    EXPECT_FALSE(test::readPresetText(fifo, target, error));
    EXPECT_EQ(error, fifo + ": is not a regular file");
    // With no program reading it, a save onto a FIFO fails at once: the
    // panel's Save once waited there for ever, inside the window's loop.
    EXPECT_FALSE(test::writePresetText(fifo, test::sampleSettings(1, {}), error));
    EXPECT_EQ(error, fifo + ": cannot be opened: no program is reading this FIFO");
    EXPECT_TRUE(fs::is_fifo(fifo));
}
#else
// POSIX alone: these are skipped on Windows by name, with the reason. The
// Windows rules (read-only attribute, attributes kept, sharing) are tested
// in file_system_tests.cpp.
TEST_F(PresetFile, ReplacedFilesKeepTheirPermissionBits) {
    GTEST_SKIP() << "POSIX mode bits and umask: a Windows file has a read-only attribute instead";
}
TEST_F(PresetFile, SymbolicLinksAreWrittenThrough) {
    GTEST_SKIP() << "mingw-w64's std::filesystem makes no symbolic links (ENOSYS)";
}
TEST_F(PresetFile, LinkLoopsAreRefusedAndNothingIsWritten) {
    GTEST_SKIP() << "mingw-w64's std::filesystem makes no symbolic links (ENOSYS)";
}
TEST_F(PresetFile, AFolderThatCannotBeWrittenIsNamedAndTheFileKept) {
    GTEST_SKIP() << "POSIX folder permissions, fork and setuid";
}
TEST_F(PresetFile, AReadOnlyFileIsRefusedForEveryUser) {
    GTEST_SKIP() << "POSIX mode bits, fork and setuid";
}
TEST_F(PresetFile, AReplacedFileKeepsItsOwner) { GTEST_SKIP() << "POSIX owners and chown"; }
TEST_F(PresetFile, DevicesAndFifosAreWrittenNotReplaced) {
    GTEST_SKIP() << "mknod and mkfifo: Windows has neither";
}
#endif

} // namespace
} // namespace tintaro
