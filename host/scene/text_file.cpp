#include "host/scene/text_file.h"

#include "host/files/input_file.h"

namespace tintaro::host {

Result<std::string> readTextFile(const std::filesystem::path &path) {
    Result<std::vector<uint8_t>> bytes = readInputFile(path.string(), maxTextFileBytes);
    if (!bytes) return bytes.error();
    return std::string(bytes->begin(), bytes->end());
}

} // namespace tintaro::host
