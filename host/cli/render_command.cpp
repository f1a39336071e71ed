// Placeholder until the render command lands.
#include <cstdio>

#include "host/cli/commands.h"

namespace tintaro::host {

int runRender(std::span<const std::string_view> /*args*/) {
    std::fputs("tintaro-host render: not available yet\n", stderr);
    return 1;
}

} // namespace tintaro::host
