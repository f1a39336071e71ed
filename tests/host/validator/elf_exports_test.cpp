// The exported-symbol reader takes module files as hostile data.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "host/validator/elf_exports.h"

namespace tintaro::host::validator {
namespace {

std::vector<char> readFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Named by the process: the tests of this file run at once, and other builds' beside them.
std::string scratchPath(const char *name) {
    return ::testing::TempDir() + name + std::to_string(getpid()) + ".p";
}

std::string writeScratch(const std::vector<char> &bytes) {
    const std::string path = scratchPath("elf_exports_scratch.");
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

TEST(ElfExports, TheModuleExportsItsDescriptorAlone) {
    const Result<std::vector<std::string>> names = exportedSymbols(TINTARO_MODULE_PATH);
    ASSERT_TRUE(names.ok()) << describe(names.error());
    EXPECT_EQ(*names, std::vector<std::string>{"_mod_descrip"});
    const Result<std::vector<std::string>> extra =
        exportedSymbols(std::string(TINTARO_FIXTURE_DIR) + "/shader_extra_export.p");
    ASSERT_TRUE(extra.ok());
    EXPECT_EQ(extra->size(), 2u);
}

TEST(ElfExports, DamagedFilesAreRefusedOrReadWithinBounds) {
    const std::vector<char> module = readFile(TINTARO_MODULE_PATH);
    ASSERT_GT(module.size(), 1000u);
    EXPECT_FALSE(exportedSymbols(writeScratch({})).ok());
    EXPECT_FALSE(exportedSymbols(writeScratch({'n', 'o', 't', ' ', 'E', 'L', 'F'})).ok());
    EXPECT_FALSE(exportedSymbols(::testing::TempDir() + "no_such_module.p").ok());
    // Not a regular file: refused at once, where reading a FIFO would wait for a writer.
    const std::string fifo = scratchPath("elf_exports_fifo.");
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(exportedSymbols(fifo).ok());
    std::remove(fifo.c_str());
    // Cut short anywhere: the section headers sit at the end, so every cut is refused.
    for (std::size_t length = 0; length < module.size(); length += 1 + module.size() / 97) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(
            exportedSymbols(writeScratch({module.begin(), module.begin() + long(length)})).ok());
    }
    // Bytes of the header and the section table changed: no crash, whatever the answer.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int n = 0; n < 200; ++n) {
        std::vector<char> damaged = module;
        const std::size_t tableAt = damaged.size() - 64 * (1 + random() % 30);
        const std::size_t at = n % 2 == 0 ? random() % 64 : tableAt + random() % 64;
        damaged[at] = static_cast<char>(byte(random));
        (void)exportedSymbols(writeScratch(damaged));
    }
    std::remove(writeScratch({}).c_str());
}

} // namespace
} // namespace tintaro::host::validator
