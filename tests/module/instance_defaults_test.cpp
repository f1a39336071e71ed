// A new instance's settings and the flags operation.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

#include "module/instance.h"
#include "tests/support/test_server.h"

namespace {

using namespace tintaro;
using test::Instance;
using test::ops;
using test::recordOf;

// Looks at the record of a new shader instance field by field, and then at what the flags
// operation makes of it. recordOf gives the tests the fields behind an instance, so they can set
// and read them directly, while ops() supplies the module's own functions. The parameterised suite
// applies each row of flagsCases to a new instance, calls flags once and checks both the value
// returned and the channelInUse array the call leaves behind.
TEST(NewInstance, HoldsEveryDefaultSetting) {
    Instance instance;
    const ShaderInstance &self = recordOf(instance.get());
    EXPECT_EQ(self.settings.version, 210);
    EXPECT_EQ(self.settings.linkRole, roleMaster);
    for (int i = 0; i < channelCount; ++i) {
        SCOPED_TRACE(i);
        // Each channel starts out with itself as its source.
        EXPECT_EQ(self.settings.sourceChannel[i], i);
        EXPECT_EQ(self.settings.compositeMode[i], modeNormal);
        EXPECT_EQ(self.settings.textureOpacity[i], 100);
        EXPECT_EQ(self.settings.edgeInvert[i], 0);
        EXPECT_EQ(self.settings.edgeOpacity[i], 100);
        EXPECT_EQ(self.settings.edgeThreshold[i], 1.0);
        // Nothing is marked in use on a new instance, not even Color: the marks appear when flags
        // runs.
        EXPECT_EQ(self.render.channelInUse[i], 0);
    }
    EXPECT_EQ(self.settings.morphKeyCount, 1);
    EXPECT_EQ(self.settings.dynamicMorph, 1);
    EXPECT_EQ(self.settings.disabled, 0);
    EXPECT_EQ(self.render.sharedBlock, nullptr);
    // The single key that morphKeyCount promises must exist, and the slots after it must be null,
    // so that the count and the pointers agree.
    ASSERT_NE(self.settings.morphKeys[0], nullptr);
    for (int k = 1; k < maxMorphKeys; ++k)
        EXPECT_EQ(self.settings.morphKeys[k], nullptr);
    for (int e = 0; e < envelopeSlotCount; ++e)
        EXPECT_EQ(self.settings.envelopes[e].envelope, nullptr) << e;
}

TEST(NewInstance, KeyZeroIsABlueToRedColourSpectrumAndNothingElse) {
    Instance instance;
    const MorphKey &key = *recordOf(instance.get()).settings.morphKeys[0];
    static const uint8_t positions[pointCount] = {100, 80, 60, 40, 20, 0};
    for (int s = 0; s < spectrumCount; ++s) {
        for (int j = 0; j < pointCount; ++j) {
            SCOPED_TRACE(testing::Message() << "spectrum " << s << " point " << j);
            EXPECT_EQ(key.positions[s][j], positions[j]);
            // Only the two ends of spectrum 0 take part; every other point has a position and a
            // colour but is inactive.
            const bool colourEnd = s == 0 && (j == 0 || j == 5);
            EXPECT_EQ(key.active[s][j], colourEnd ? 1 : 0);
            // Black is the rule. Point 0 is red in spectrum 0 and white in the others, and point 5
            // of spectrum 0 is blue.
            std::array<uint8_t, 3> expected = {0, 0, 0};
            if (j == 0)
                expected = s == 0 ? std::array<uint8_t, 3>{255, 0, 0}
                                  : std::array<uint8_t, 3>{255, 255, 255};
            if (s == 0 && j == 5) expected = {0, 0, 255};
            EXPECT_EQ((std::array<uint8_t, 3>{key.colors[s][j][0], key.colors[s][j][1],
                                              key.colors[s][j][2]}),
                      expected);
        }
    }
    // Green of point 2 of spectrum 7 sits at byte 72 + 7 * 18 + 2 * 3 + 1.
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(&key) + 205, &key.colors[7][2][1]);
}

struct Activation {
    int key, spectrum, point;
    uint8_t value;
};

// inUse is compared after the call, since flags writes the array as well as returning a value.
struct FlagsCase {
    const char *name;
    std::vector<Activation> changes; // applied to a new instance with two keys
    uint8_t disabled;
    uint32_t result;
    std::array<uint8_t, channelCount> inUse; // channelInUse afterwards
};

// Found by the test library through the type's namespace; without it a failing case would be shown
// as raw bytes instead of its name.
void PrintTo(const FlagsCase &c, std::ostream *out) { *out << c.name; }

// No row that computes the array expects this pattern, so a mark the call failed to overwrite
// shows up.
constexpr std::array<uint8_t, channelCount> marked = {0, 1, 0, 1, 0, 1}; // set before the call

// Bit 0 is set in every case that is not disabled, and channel n adds 2 << n. Channels 0, 3 and 5
// give 1 + 2 + 16 + 64 = 83, and all six give 127.
const FlagsCase flagsCases[] = {
    {"a new instance uses only Color", {}, 0, 3, {1, 0, 0, 0, 0, 0}},
    {"disabled reports nothing and keeps channelInUse", {}, 1, 0, marked},
    {"only the value 1 disables", {}, 2, 3, {1, 0, 0, 0, 0, 0}},
    {"Color, Specular and Transparency", {{0, 3, 2, 1}, {0, 5, 0, 1}}, 0, 83, {1, 0, 0, 1, 0, 1}},
    {"every channel",
     {{0, 1, 0, 1}, {0, 2, 1, 1}, {0, 3, 2, 1}, {0, 4, 3, 1}, {0, 5, 5, 1}},
     0,
     127,
     {1, 1, 1, 1, 1, 1}},
    {"no active point at all", {{0, 0, 0, 0}, {0, 0, 5, 0}}, 0, 1, {0, 0, 0, 0, 0, 0}},
    {"a channel active only in key 1 is not in use", {{1, 2, 0, 1}}, 0, 3, {1, 0, 0, 0, 0, 0}},
    {"an alpha spectrum does not count", {{0, 8, 0, 1}, {0, 11, 4, 1}}, 0, 3, {1, 0, 0, 0, 0, 0}},
    {"only the value 1 is active", {{0, 1, 0, 2}, {0, 4, 0, 255}}, 0, 3, {1, 0, 0, 0, 0, 0}},
};

class Flags : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(Flags, ReportChannelsInUseFromKeyZero) {
    const FlagsCase &c = GetParam();
    Instance instance;
    ShaderInstance &self = recordOf(instance.get());
    // Key 1 starts as a copy of key 0, so the two differ only by what a row changes. The count has
    // to be raised along with it, or the instance would still have one key.
    self.settings.morphKeys[1] = new MorphKey(*self.settings.morphKeys[0]);
    self.settings.morphKeyCount = 2;
    for (const Activation &change : c.changes)
        self.settings.morphKeys[change.key]->active[change.spectrum][change.point] = change.value;
    std::copy(marked.begin(), marked.end(), self.render.channelInUse);
    self.settings.disabled = c.disabled;

    // The call has to come before the comparison below, which reads the marks it leaves.
    EXPECT_EQ(ops().flags(instance.get()), c.result);
    EXPECT_EQ(
        (std::array<uint8_t, channelCount>{
            self.render.channelInUse[0], self.render.channelInUse[1], self.render.channelInUse[2],
            self.render.channelInUse[3], self.render.channelInUse[4], self.render.channelInUse[5]}),
        c.inUse);
}

INSTANTIATE_TEST_SUITE_P(Cases, Flags, ::testing::ValuesIn(flagsCases));

} // namespace
