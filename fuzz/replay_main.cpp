// Replays fuzz inputs without libFuzzer: every file named, and every file in
// each directory named, goes once through LLVMFuzzerTestOneInput. Any crash
// or failed check ends the process; otherwise it reports the count and exits 0.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

namespace fs = std::filesystem;

void replay(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

} // namespace

int main(int argc, char **argv) {
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path path = argv[i];
        if (!fs::is_directory(path)) {
            replay(path);
            ++count;
            continue;
        }
        for (const fs::directory_entry &entry : fs::directory_iterator(path)) {
            if (!entry.is_regular_file()) continue;
            replay(entry.path());
            ++count;
        }
    }
    if (count == 0) {
        std::fputs("replay: no input found\n", stderr);
        return 1;
    }
    std::printf("replay: %zu inputs passed\n", count);
    return 0;
}
