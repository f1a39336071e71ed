// Fuzz target: preset from-json on any text. Accepted settings must pass the
// host's settings check, become a data block and a preset that reads back,
// and (up to 16 keys) go through to-json and from-json again to the same
// preset bytes; refusals are one line naming the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fault.h"
#include "fuzz/fuzz_support.h"
#include "host/scene/json_text.h"
#include "host/scene/settings_check.h"
#include "host/scene/settings_json.h"
#include "host/scene/shader_block.h"
#include "persist/format/preset_format.h"

using namespace tintaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::useHostServices();
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto settings = host::settingsFromJsonText(text, "fuzz.json");
    if (!settings.ok()) {
        const std::string line = host::describe(settings.error());
        fuzz::require(line.rfind("fuzz.json: ", 0) == 0, "a refusal does not name the file");
        fuzz::require(line.find('\n') == std::string::npos, "a refusal is not one line");
        return 0;
    }
    fuzz::require(host::checkSettings(*settings).ok(), "accepted settings fail the check");
    fuzz::require(host::settingsBlock(*settings).ok(), "accepted settings make no block");
    const std::vector<uint8_t> preset = format::encodePreset(*settings);
    SettingsData decoded;
    base::Fault error;
    fuzz::require(format::decodePreset(preset, decoded, error), "its preset is refused");
    // The text of many keys is megabytes: the round trip is checked for the
    // smaller settings, so that the fuzzer keeps its pace.
    if (decoded.keys.size() > 16) return 0;
    const std::string json = host::readableJson(host::settingsToJson(decoded));
    const auto again = host::settingsFromJsonText(json, "again.json");
    fuzz::require(again.ok(), "to-json writes what from-json refuses");
    fuzz::require(format::encodePreset(*again) == preset, "to-json and back changes the preset");
    return 0;
}
