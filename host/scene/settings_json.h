// The shader's settings as readable JSON: the "settings" form of a scene's
// shader and the text form of preset files. Writing gives every field, so
// that reading it back yields the same settings bit for bit (non-finite
// doubles as "inf", "-inf", "nan" or "nan:0x<bits>"); reading lets every
// field be left out, and a missing field takes the default setting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/settings_model.h"
#include "host/errors/result.h"
#include "host/scene/json_input.h"

namespace tintaro::host {

// Every field of settings, in stored order.
Json settingsToJson(const SettingsData &settings);

// Settings from at, defaults where fields are missing. Throws InputError
// naming the field that does not fit. A value that can be stored but lies
// outside its range (the settings table, ranges.h) is kept, and warnings,
// when given, gets one entry naming its path (the file left empty).
SettingsData settingsFromJson(const JsonAt &at, std::vector<Error> *warnings = nullptr);

// Settings from the JSON text of the file named name, as settingsFromJson;
// a refusal names the file and the field, and so do the warnings.
Result<SettingsData> settingsFromJsonText(std::string_view text, const std::string &name,
                                          std::vector<Error> *warnings = nullptr);

// Settings JSON in the form given was written in: given (which read as
// before) with only the fields whose value differs in after replaced or
// added, so that compact settings that left defaults out stay compact and
// spellings of unchanged fields stay. Every field of after when that
// would not read back as after.
Json settingsKeepingForm(const Json &given, const SettingsData &before, const SettingsData &after);

// A double as JSON that reads back to the same bits, and the reverse.
Json exactDouble(double value);
double readExactDouble(const JsonAt &at);

} // namespace tintaro::host
