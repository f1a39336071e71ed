// Placeholder until the preset command lands.
#include <cstdio>

#include "host/cli/commands.h"

namespace tintaro::host {

int runPreset(std::span<const std::string_view> /*args*/) {
    std::fputs("tintaro-host preset: not available yet\n", stderr);
    return 1;
}

} // namespace tintaro::host
