// Whole-file reads, over either platform's InputFile.
#include "base/file_system.h"

namespace tintaro::base::files {

// Collects the file chunk by chunk until a read yields nothing; on failure bytes may hold a
// partial file.
bool readWholeFile(const std::string &path, std::size_t limit, std::vector<uint8_t> &bytes,
                   Fault &fault) {
    bytes.clear();
    InputFile file;
    if (!file.open(path, fault)) return false;
    uint8_t chunk[65536];
    // At exactly limit bytes one more read must find the end: with limit 10, 10 bytes pass, 11 are
    // refused.
    while (bytes.size() <= limit) {
        std::size_t got = 0;
        if (!file.read(chunk, sizeof chunk, got, fault)) return false;
        if (got == 0) return true;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    fault = {Step::refused, "is larger than " + std::to_string(limit) + " bytes"};
    return false;
}

} // namespace tintaro::base::files
