// Preset files on disk: round trip, refusals, and replacing a file safely.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "persist/format/preset_file.h"
#include "persist/format/preset_format.h"
#include "tests/persist/format/sample_settings.h"

namespace tintaro {
namespace {

namespace fs = std::filesystem;

class PresetFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
        directory_ = fs::temp_directory_path() / ("tintaro-preset-" + std::string(test->name()) +
                                                  "-" + std::to_string(::getpid()));
        fs::remove_all(directory_);
        fs::create_directories(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }

    std::string path(const char *name) const { return (directory_ / name).string(); }
    std::size_t fileCount() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory_), {}));
    }
    static std::vector<uint8_t> contents(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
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
    const SettingsData settings = testing::sampleSettings(4, {1, 12, 18});
    std::string error;
    ASSERT_TRUE(format::writePresetFile(file, settings, error)) << error;
    EXPECT_EQ(contents(file), format::encodePreset(settings));
    EXPECT_EQ(fileCount(), 1u); // no temporary left beside it
    SettingsData read;
    ASSERT_TRUE(format::readPresetFile(file, read, error)) << error;
    EXPECT_EQ(format::encodePreset(read), format::encodePreset(settings));
}

TEST_F(PresetFile, ReplacedFileKeepsItsModeAndTheLinkItIsReachedThrough) {
    const std::string real = path("real.tnx");
    const std::string link = path("link.tnx");
    put(real, std::vector<uint8_t>(10, 1));
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                    fs::perm_options::replace);
    fs::create_symlink("real.tnx", link);
    const SettingsData settings = testing::sampleSettings(2, {3});
    std::string error;
    ASSERT_TRUE(format::writePresetFile(link, settings, error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(real), format::encodePreset(settings));
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(fileCount(), 2u);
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

    const SettingsData previous = testing::sampleSettings(2, {3});
    for (const std::string &file : {damaged, huge, missing, directory}) {
        SCOPED_TRACE(file);
        SettingsData target = previous;
        std::string error;
        EXPECT_FALSE(format::readPresetFile(file, target, error));
        EXPECT_EQ(error.rfind(file, 0), 0u) << error;
        EXPECT_EQ(format::encodePreset(target), format::encodePreset(previous));
    }
}

TEST_F(PresetFile, FailedWritesKeepTheOldFile) {
    const std::string file = path("keep.tnx");
    const std::vector<uint8_t> old = format::encodePreset(testing::sampleSettings(1, {}));
    put(file, old);
    SettingsData noKeys = defaultSettings();
    noKeys.keys.clear();
    std::string error;
    EXPECT_FALSE(format::writePresetFile(file, noKeys, error));
    EXPECT_FALSE(format::writePresetFile(path("no-such-folder/x.tnx"), defaultSettings(), error));
    EXPECT_NE(error.find("cannot be created"), std::string::npos) << error;

    // A file-size limit below the preset's size makes the write fail part-way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 600;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = format::writePresetFile(file, testing::sampleSettings(3, {0}), error);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written);
    EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;

    EXPECT_EQ(contents(file), old);
    EXPECT_EQ(fileCount(), 1u);
}

} // namespace
} // namespace tintaro
