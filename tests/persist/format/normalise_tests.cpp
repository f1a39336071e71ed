// Bringing stored values into range.
#include <climits>
#include <functional>

#include <gtest/gtest.h>

#include "persist/format/normalise.h"
#include "persist/format/preset_format.h"
#include "tests/persist/format/sample_settings.h"

namespace tintaro {
namespace {

// Comparing encodings instead of single members covers every value that a preset stores, including
// the envelopes in slots 0 and 18.
TEST(Normalise, ValuesInRangeStayAsTheyAre) {
    const SettingsData settings = testing::sampleSettings(3, {0, 18});
    SettingsData normalised = settings;
    format::normaliseSettings(normalised);
    EXPECT_EQ(format::encodePreset(normalised), format::encodePreset(settings));
}

TEST(Normalise, OutOfRangeValuesTakeTheirDocumentedPlace) {
    // A case is two edits of the same sample: one puts bad values in, the other puts in what
    // normalising should make of them.
    struct Case {
        const char *what;
        std::function<void(SettingsData &)> damage;
        std::function<void(SettingsData &)> expected;
    };
    // The two flags follow opposite rules: edgeInvert turns anything but 1 into 0, so -1 becomes
    // 0, while dynamicMorph turns anything but 0 into 1, so INT32_MIN becomes 1. A bad
    // sourceChannel takes its own index, so entry 2 holding 6 becomes 2 and entry 4 holding 255
    // becomes 4.
    const Case cases[] = {
        {"linkRole 7 renders as a slave", [](SettingsData &s) { s.linkRole = 7; },
         [](SettingsData &s) { s.linkRole = roleSlave; }},
        {"sourceChannel above 5 falls back to the channel itself",
         [](SettingsData &s) { s.sourceChannel[2] = 6, s.sourceChannel[4] = 255; },
         [](SettingsData &s) { s.sourceChannel[2] = 2, s.sourceChannel[4] = 4; }},
        {"compositeMode above 12 becomes Normal",
         [](SettingsData &s) { s.compositeMode[0] = 13, s.compositeMode[5] = 200; },
         [](SettingsData &s) { s.compositeMode[0] = modeNormal, s.compositeMode[5] = modeNormal; }},
        {"edgeInvert other than 1 does not invert",
         [](SettingsData &s) { s.edgeInvert[1] = 2, s.edgeInvert[3] = -1; },
         [](SettingsData &s) { s.edgeInvert[1] = 0, s.edgeInvert[3] = 0; }},
        {"any non-zero dynamicMorph is dynamic",
         [](SettingsData &s) { s.dynamicMorph = INT32_MIN; },
         [](SettingsData &s) { s.dynamicMorph = 1; }},
        {"positions clamp to 100 in every key and in blendedKey",
         [](SettingsData &s) {
             // 101 is the first value out of range; it and 255 both end at 100.
             s.keys[1].positions[11][5] = 101, s.blendedKey.positions[0][0] = 255;
         },
         [](SettingsData &s) {
             s.keys[1].positions[11][5] = 100, s.blendedKey.positions[0][0] = 100;
         }},
        {"active flags other than 1 are inactive",
         [](SettingsData &s) { s.keys[0].active[3][2] = 2, s.keys[2].active[0][0] = 255; },
         [](SettingsData &s) { s.keys[0].active[3][2] = 0, s.keys[2].active[0][0] = 0; }},
        {"opacities and thresholds are kept as stored",
         [](SettingsData &s) {
             // The expected edit repeats this one, so normalising must leave negative and large
             // values here alone.
             s.textureOpacity[0] = -40, s.edgeOpacity[1] = 1000, s.edgeThreshold[2] = -3.5;
         },
         [](SettingsData &s) {
             s.textureOpacity[0] = -40, s.edgeOpacity[1] = 1000, s.edgeThreshold[2] = -3.5;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Three keys are needed because the cases reach as far as keys[2].
        SettingsData damaged = testing::sampleSettings(3, {});
        // Copied before the damage and never normalised, so a change to any member that the case
        // does not name also fails the comparison.
        SettingsData expected = damaged;
        c.damage(damaged);
        c.expected(expected);
        format::normaliseSettings(damaged);
        EXPECT_EQ(format::encodePreset(damaged), format::encodePreset(expected));
    }
}

} // namespace
} // namespace tintaro
