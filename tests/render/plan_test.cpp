// evaluate's plan against the reference wherever a host may shade after a
// change: a new instance before any frame, a load, a copy, flags that find
// other channels in use, and an envelope edited between frames; each through
// the module's own slots, with the stand-in host's services. (The panel's
// commit and its preset load are in tests/panel.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/services/envelope_service.h"
#include "host/services/memory_state.h"
#include "host/services/registry.h"
#include "module/slots.h"
#include "render/render.h"
#include "tests/persist/format/sample_settings.h"
#include "tests/persist/instance_fixture.h"
#include "tests/render/reference_shade.h"
#include "tests/support/envelopes.h"

namespace tintaro::test {
namespace {

struct Variant {
    std::string name;
    SettingsData settings;
};

// Settings that take different paths: the defaults, every field off its
// default (a slave in mixed modes with borrowed sources, inverted edges and
// envelopes), a master in one HSV mode with one edge for all, and the odd
// values of damaged data.
std::vector<Variant> variants() {
    std::vector<Variant> all;
    all.push_back({"defaults", defaultSettings()});
    all.push_back({"every field off its default", sampleSettings(2, {0, 7, 11, 18})});
    SettingsData one = sampleSettings(1, {});
    one.linkRole = roleMaster;
    for (int i = 0; i < channelCount; ++i) {
        one.sourceChannel[i] = uint8_t(i);
        one.compositeMode[i] = modeColor;
        one.textureOpacity[i] = 100;
        one.edgeOpacity[i] = 50;
        one.edgeThreshold[i] = 0.8;
        one.edgeInvert[i] = 0;
    }
    all.push_back({"a master in Color with one edge", one});
    const OddValues &odd = oddValueCases().back();
    all.push_back({odd.what, oddSettings(odd, {3})});
    return all;
}

class Plan : public InstanceTest {
  protected:
    void SetUp() override {
        InstanceTest::SetUp();
        ShaderOps ops{};
        ASSERT_EQ(shaderEntry(1, host::enterWith(test::testHost()), &ops, nullptr),
                  0); // render memory too
    }
    void TearDown() override {
        test::testHost().restoreDefaultServices();
        InstanceTest::TearDown();
    }

    // The bytes the save slot writes for settings.
    std::vector<uint8_t> blockOf(const SettingsData &settings) {
        host::MemorySaveState saved;
        const SaveState state = saved.state();
        save(&instanceWith(settings), &state);
        return saved.bytes();
    }
    static void loadInto(ShaderInstance &self, const std::vector<uint8_t> &block) {
        host::MemoryLoadState memory(block);
        const LoadState state = memory.state();
        ASSERT_EQ(load(&self, &state), 0);
    }
    // A new instance with settings, through the load slot, as a scene gives them.
    ShaderInstance &loaded(const SettingsData &settings) {
        ShaderInstance &self = newInstance();
        loadInto(self, blockOf(settings));
        return self;
    }
    // What the host calls before a frame.
    static void prepare(ShaderInstance &self, double time = 0.0) {
        init(&self);
        flags(&self);
        frameUpdate(&self, 0, time);
    }
};

TEST_F(Plan, ANewInstanceShadesBeforeAnyFrame) {
    ShaderInstance &self = newInstance();
    EXPECT_TRUE(everySampleAsReference(evaluate, &self)) << "after create";
    init(&self);
    EXPECT_TRUE(everySampleAsReference(evaluate, &self)) << "after init";
    ASSERT_NE(flags(&self), 1u); // some channel in use
    EXPECT_TRUE(everySampleAsReference(evaluate, &self)) << "after flags";
}

// Loaded over an instance that shaded other settings, or into a new one:
// shaded with the loaded settings (on the last frame's tables) at once,
// after flags and after the next frame.
TEST_F(Plan, ALoadShadesWithTheLoadedSettingsBeforeTheNextFrame) {
    const std::vector<Variant> all = variants();
    for (std::size_t k = 0; k < all.size(); ++k) {
        const Variant &was = all[(k + 1) % all.size()], &now = all[k];
        SCOPED_TRACE(now.name + " loaded over " + was.name);
        ShaderInstance &self = loaded(was.settings);
        prepare(self);
        ASSERT_TRUE(everySampleAsReference(evaluate, &self)) << "before the load";
        loadInto(self, blockOf(now.settings));
        EXPECT_TRUE(everySampleAsReference(evaluate, &self)) << "after the load";
        flags(&self);
        EXPECT_TRUE(everySampleAsReference(evaluate, &self)) << "after flags";
        frameUpdate(&self, 1, 0.5);
        EXPECT_TRUE(everySampleAsReference(evaluate, &self)) << "after the next frame";

        ShaderInstance &fresh = loaded(now.settings);
        EXPECT_TRUE(everySampleAsReference(evaluate, &fresh)) << "new, loaded";
        init(&fresh);
        flags(&fresh);
        EXPECT_TRUE(everySampleAsReference(evaluate, &fresh)) << "new, loaded, after flags";
    }
}

// A copy shades as its source did, before its own next frame: over an
// instance that shaded other settings, and from a source that never had a frame.
TEST_F(Plan, ACopyShadesAsItsSourceBeforeItsNextFrame) {
    const std::vector<Variant> all = variants();
    for (std::size_t k = 0; k < all.size(); ++k) {
        const Variant &from = all[k], &over = all[(k + 1) % all.size()];
        SCOPED_TRACE(from.name + " copied over " + over.name);
        for (const bool framed : {true, false}) {
            SCOPED_TRACE(framed ? "source framed" : "source never framed");
            ShaderInstance &source = loaded(from.settings);
            if (framed) prepare(source, 1.0);
            ShaderInstance &destination = loaded(over.settings);
            prepare(destination);
            ASSERT_EQ(copy(&source, &destination), 0);
            EXPECT_TRUE(everySampleAsReference(evaluate, &destination));
            flags(&destination);
            EXPECT_TRUE(everySampleAsReference(evaluate, &destination)) << "after flags";
        }
    }
}

// Key 0's active flags decide the channels in use only when the host calls
// flags; from then on evaluate shades exactly those, before the next frame.
TEST_F(Plan, FlagsThatFindOtherChannelsInUseMakeThePlanAgain) {
    for (const Variant &variant : variants()) {
        SCOPED_TRACE(variant.name);
        ShaderInstance &self = loaded(variant.settings);
        prepare(self);
        // As the panel's OK leaves it: channel 2 loses its points, channel 4
        // gains one (a commit makes the plan again; the channels stay).
        MorphKey &key = *self.settings.morphKeys[0];
        std::memset(key.active[2], 0, sizeof key.active[2]);
        key.active[4][0] = 1;
        followSettings(self.settings, self.render);
        uint8_t before[channelCount];
        std::memcpy(before, self.render.channelInUse, sizeof before);
        EXPECT_TRUE(everySampleAsReference(evaluate, &self)) << "before flags";
        const uint32_t bits = flags(&self);
        EXPECT_EQ(bits >> (channelDiffuse + 1) & 1, 0u);
        EXPECT_EQ(bits >> (channelReflectivity + 1) & 1, 1u);
        EXPECT_NE(std::memcmp(before, self.render.channelInUse, sizeof before), 0);
        EXPECT_TRUE(everySampleAsReference(evaluate, &self)) << "after flags";
    }
}

// An envelope changed between frames (a key added in the host's editor)
// changes the shading from the next frame on, and not before.
TEST_F(Plan, AnEnvelopeEditedBetweenFramesCountsFromTheNextFrame) {
    struct Row {
        EnvelopeGroup group;
        double from, to;
    };
    static const Row rows[] = {
        {groupTextureOpacity, 100, 40},
        {groupEdgeOpacity, 100, 30},
        {groupEdgeThreshold, 0.8, 0.3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.group);
        SettingsData settings = defaultSettings();
        settings.keys[0] = patternKey(2); // every channel in use
        for (int i = 0; i < channelCount; ++i) {
            settings.edgeOpacity[i] = 50; // so that the threshold counts
            settings.edgeThreshold[i] = 0.8;
        }
        EnvelopeData envelope{};
        envelope.keys.push_back({0, 0.0, row.from, 0, 0, 0});
        envelope.keys.push_back({0, 1.0, row.from, 0, 0, 0});
        for (int i = 0; i < channelCount; ++i)
            settings.envelopes[envelopeSlotIndex(row.group, i)] = envelope;
        ShaderInstance &self = loaded(settings);
        prepare(self, 0.5);
        const std::vector<ShadingRecord> samples = referenceSamples();
        std::vector<ShadingRecord> shaded;
        for (const ShadingRecord &in : samples) {
            ShadingRecord record = in;
            ASSERT_TRUE(evaluateAsReference(evaluate, &self, record));
            shaded.push_back(record);
        }
        for (int i = 0; i < channelCount; ++i)
            ASSERT_EQ(test::testHost().envelopes.addKey(
                          envelopeOf(self.settings, row.group, i).envelope, {0.5, row.to}),
                      0);
        bool changed = false;
        for (std::size_t n = 0; n < samples.size(); ++n) {
            ShadingRecord record = samples[n];
            ASSERT_TRUE(evaluateAsReference(evaluate, &self, record)) << "before the frame";
            EXPECT_EQ(std::memcmp(&record, &shaded[n], sizeof record), 0) << "sample " << n;
        }
        frameUpdate(&self, 15, 0.5);
        for (std::size_t n = 0; n < samples.size(); ++n) {
            ShadingRecord record = samples[n];
            ASSERT_TRUE(evaluateAsReference(evaluate, &self, record)) << "after the frame";
            changed = changed || std::memcmp(&record, &shaded[n], sizeof record) != 0;
        }
        EXPECT_TRUE(changed) << "the edit never showed";
    }
}

} // namespace
} // namespace tintaro::test
