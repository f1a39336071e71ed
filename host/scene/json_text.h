// JSON text for people: records of plain fields and anything that fits on a
// line stay on one line, the rest is broken one member per line. Scalars are
// written as nlohmann writes them, so numbers read back exactly.
#pragma once

#include <string>
#include <string_view>

#include "host/scene/json_input.h"

namespace tintaro::host {

// Every string (keys too) goes out as valid UTF-8: a byte that is not UTF-8
// is written as the text \xHH (validUtf8), the escaping every line the host
// prints has, so a hostile name can neither stop the writer nor pass unmarked.
std::string readableJson(const Json &value);

// text as one JSON string, its invalid bytes escaped the same way.
std::string jsonString(std::string_view text);

// value with every string and key made valid UTF-8 the same way, for a writer
// that is not readableJson (dump throws on invalid UTF-8).
Json validJson(Json value);

} // namespace tintaro::host
