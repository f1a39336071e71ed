// The module tintaro-host loads when no --module is given.
#pragma once

#include <string>

namespace tintaro::host {

// tintaro.p beside the running executable (the build tree), else the
// installed one at ../lib/tintaro/tintaro.p from it; when neither is there,
// the installed one's path, so that loading it says it is missing.
std::string defaultModulePath();

} // namespace tintaro::host
