// readInputFile reads regular files only: a FIFO or a device is refused
// before anything is read, so it can neither block nor run forever.
#include <gtest/gtest.h>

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
