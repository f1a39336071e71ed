// Presets as JSON: to-json then from-json gives back the same bytes, also for
// values no panel would produce (non-finite doubles, NaN payloads, negative
// zero, out-of-range bytes and words).
#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "base/fault.h"
#include "host/scene/json_text.h"
#include "host/scene/settings_json.h"
#include "persist/format/preset_format.h"

namespace tintaro::host {
namespace {

// Sends settings through preset bytes, JSON text and back, and requires the final bytes to equal
// the first. A helper fills the settings with extreme values, and viaJson makes the trip for them
// and for the defaults. Comparison is made on encoded bytes or on bit patterns, because NaN
// differs from itself and -0.0 equals 0.0 under ordinary comparison. The remaining tests check
// single doubles and the defaults that stand in for absent fields.
SettingsData unusualSettings() {
    SettingsData s = defaultSettings();
    s.version = -7;
    s.linkRole = 200;
    s.dynamicMorph = -3;
    for (int i = 0; i < channelCount; ++i) {
        s.sourceChannel[i] = static_cast<uint8_t>(i * 50);
        s.compositeMode[i] = static_cast<uint8_t>(i * 3 + 1);
        s.textureOpacity[i] = i == 0 ? std::numeric_limits<int32_t>::min() : 150;
        s.edgeInvert[i] = i - 2;
        s.edgeOpacity[i] = i == 5 ? std::numeric_limits<int32_t>::max() : -1;
    }
    // Replaces the 16 that the loop stored here (5 * 3 + 1) with the largest value a byte can
    // hold.
    s.compositeMode[5] = 255;
    s.edgeThreshold[0] = std::numeric_limits<double>::infinity();
    s.edgeThreshold[1] = -std::numeric_limits<double>::infinity();
    s.edgeThreshold[2] = std::numeric_limits<double>::quiet_NaN();
    // A signed NaN with a payload.
    s.edgeThreshold[3] = std::bit_cast<double>(uint64_t{0xfff0000000000abcULL});
    s.edgeThreshold[4] = -0.0;
    s.edgeThreshold[5] = 0.1 + 0.2; // needs all 17 digits
    MorphKey key = s.keys[0];
    for (int sp = 0; sp < spectrumCount; ++sp)
        for (int j = 0; j < pointCount; ++j) {
            key.positions[sp][j] = static_cast<uint8_t>(sp * 21 + j * 7);
            // Mixes three flag values: sums sp + j of 0, 1, 2, 3 give 2, 1, 0, 2. The 2 shows
            // whether a flag that is neither 0 nor 1 survives.
            key.active[sp][j] = static_cast<uint8_t>((sp + j) % 3 == 0 ? 2 : (sp + j) % 2);
            for (int c = 0; c < 3; ++c)
                key.colors[sp][j][c] = static_cast<uint8_t>(sp * 17 + j * 5 + c * 90);
        }
    s.keys.push_back(key);
    s.blendedKey = key;
    s.envelopes[3] = EnvelopeData{
        2, -1, 12345, {{1, 0.0, 1e-300, 5e307, -2.5, 250}, {77, 1.0 / 3, 2, 3, 4, -100}}};
    s.envelopes[18] = EnvelopeData{0, 0, 0, {}};
    return s;
}

// Decodes the preset, prints it as text, parses that text and encodes the result again. Going
// through real text matters: handing the Json object straight on would not test how numbers are
// printed and read.
std::vector<uint8_t> viaJson(const std::vector<uint8_t> &preset) {
    SettingsData decoded;
    base::Fault error;
    EXPECT_TRUE(format::decodePreset(preset, decoded, error)) << error.reason;
    const std::string text = readableJson(settingsToJson(decoded));
    const Json parsed = Json::parse(text);
    return format::encodePreset(settingsFromJson(JsonAt(parsed, "")));
}

TEST(PresetJson, RoundTripsByteForByte) {
    for (const SettingsData &settings : {defaultSettings(), unusualSettings()}) {
        const std::vector<uint8_t> preset = format::encodePreset(settings);
        EXPECT_EQ(viaJson(preset), preset);
    }
}

TEST(PresetJson, ExactDoublesReadBackBitForBit) {
    const double values[] = {0.0,
                             -0.0,
                             1.0 / 3,
                             5e-324,
                             1.7976931348623157e308,
                             -1e-310,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             std::bit_cast<double>(uint64_t{0x7ff0000000000001ULL})};
    for (double v : values) {
        // The array makes the dumped text a complete document around the value. JSON has no number
        // for infinity or NaN, so exactDouble has to supply a form that survives dump and parse.
        const Json text = Json::parse(Json::array({exactDouble(v)}).dump());
        EXPECT_EQ(std::bit_cast<uint64_t>(readExactDouble(JsonAt(text[0], "x"))),
                  std::bit_cast<uint64_t>(v))
            << v;
    }
}

TEST(PresetJson, MissingFieldsTakeTheDefaults) {
    const Json empty = Json::object();
    EXPECT_EQ(format::encodePreset(settingsFromJson(JsonAt(empty, ""))),
              format::encodePreset(defaultSettings()));

    // A listed point is active; points not listed are inactive.
    const Json one =
        Json::parse(R"({"keys": [{"color": [{"position": 40, "color": [9, 8, 7]}]}]})");
    // Only the first point of one spectrum is given, so positions, colours and flags of the rest
    // must be filled in by the reader.
    const SettingsData s = settingsFromJson(JsonAt(one, ""));
    ASSERT_EQ(s.keys.size(), 1u);
    EXPECT_EQ(s.keys[0].positions[0][0], 40);
    EXPECT_EQ(s.keys[0].colors[0][0][2], 7);
    EXPECT_EQ(s.keys[0].active[0][0], 1);
    for (int j = 1; j < pointCount; ++j)
        EXPECT_EQ(s.keys[0].active[0][j], 0) << j;
}

} // namespace
} // namespace tintaro::host
