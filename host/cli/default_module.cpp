#include "host/cli/default_module.h"

#include <filesystem>
#include <system_error>

namespace tintaro::host {

std::string defaultModulePath() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Never a path of the machine that built the program, nor one of the
    // working folder: either could hold anybody's module.
    if (ec) return "/proc/self/exe is unreadable, so the installed module cannot be found";
    const std::filesystem::path installed = self.parent_path() / "../lib/tintaro/tintaro.p";
    for (const std::filesystem::path &candidate : {self.parent_path() / "tintaro.p", installed})
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate.lexically_normal().string();
    return installed.lexically_normal().string(); // where it is missing, for the message
}

} // namespace tintaro::host
