// JSON text for people: records of plain fields and anything that fits on a
// line stay on one line, the rest is broken one member per line. Scalars are
// written as nlohmann writes them, so numbers read back exactly.
#pragma once

#include <string>

#include "host/scene/json_input.h"

namespace tintaro::host {

std::string readableJson(const Json &value);

} // namespace tintaro::host
