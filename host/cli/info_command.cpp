// Placeholder until the info command lands.
#include <cstdio>

#include "host/cli/commands.h"

namespace tintaro::host {

int runInfo(std::span<const std::string_view> /*args*/) {
    std::fputs("tintaro-host info: not available yet\n", stderr);
    return 1;
}

} // namespace tintaro::host
