// readInputFile reads regular files only: a FIFO or a device is refused
// before anything is read, so it can neither block nor run forever.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/files/input_file.h"

namespace tintaro::host {
namespace {

TEST(InputFile, OnlyRegularFilesAreRead) {
    char name[] = "/tmp/input-file-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const std::string dir = name;
    const std::string fifo = dir + "/f.tnx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(dir + "/ok.json") << "{}";
    const struct {
        std::string path;
        std::string message;
    } refused[] = {
        {fifo, fifo + ": cannot read the file (not a regular file)"},
        {"/dev/zero", "/dev/zero: cannot read the file (not a regular file)"},
        {dir, dir + ": cannot read the file (not a regular file)"},
        {dir + "/none", dir + "/none: cannot read the file (No such file or directory)"},
    };
    for (const auto &bad : refused) {
        const auto bytes = readInputFile(bad.path, 1000);
        ASSERT_FALSE(bytes.ok()) << bad.path;
        EXPECT_EQ(describe(bytes.error()), bad.message);
    }
    const auto big = readInputFile(dir + "/ok.json", 1);
    ASSERT_FALSE(big.ok());
    const auto ok = readInputFile(dir + "/ok.json", 1000);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(std::string(ok->begin(), ok->end()), "{}");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace tintaro::host

namespace tintaro::host {
namespace {

// A file read is known again only while it is the same file with the same
// bytes: an edit, a file moved into its place and a deletion are each told.
TEST(InputFileIdentity, UnchangedOnlyWhileTheSameFileHoldsTheSameBytes) {
    char name[] = "/tmp/input-identity-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const std::string dir = name, file = dir + "/f";
    const auto put = [](const std::string &path, const char *text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    };
    put(file, "first");
    FileIdentity read;
    ASSERT_TRUE(readInputFile(file, 100, &read).ok());
    EXPECT_TRUE(unchangedSince(file, read, 100).ok());

    struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    put(file, "other"); // same size; the time put back, so only the bytes tell
    times[1] = {read.modifiedSeconds, read.modifiedNanoseconds};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const Result<void> edited = unchangedSince(file, read, 100);
    ASSERT_FALSE(edited.ok());
    EXPECT_EQ(describe(edited.error()), file + ": changed since it was read; not written");

    put(file, "first");
    ASSERT_TRUE(readInputFile(file, 100, &read).ok());
    put(dir + "/g", "first");
    std::rename((dir + "/g").c_str(), file.c_str()); // the same bytes in another file
    EXPECT_FALSE(unchangedSince(file, read, 100).ok());

    std::remove(file.c_str());
    const Result<void> gone = unchangedSince(file, read, 100);
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().message, "gone since it was read; not written");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace tintaro::host
