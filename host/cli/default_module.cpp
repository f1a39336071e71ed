#include "host/cli/default_module.h"

#include <filesystem>
#include <system_error>

namespace tintaro::host {

std::string defaultModulePath() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (const char *relative : {"tintaro.p", "../lib/tintaro/tintaro.p"}) {
            const std::filesystem::path candidate = self.parent_path() / relative;
            if (std::filesystem::is_regular_file(candidate, ec))
                return candidate.lexically_normal().string();
        }
    }
    return TINTARO_DEFAULT_MODULE;
}

} // namespace tintaro::host
