// frameUpdate on instances made by the module's create, with a programmed
// stand-in for the envelope service.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "core/services.h"
#include "module/instance.h"
#include "module/slots.h"
#include "render/morph_blend.h"
#include "rules/spectrum_table.h"
#include "tests/rules/spectrum_points.h"

namespace tintaro::test {
namespace {

// An envelope of the fake service: a constant, and the time last asked for.
struct FakeEnvelope {
    double value;
    // NaN compares unequal to every number, so an envelope that frameUpdate never asked fails any
    // EXPECT_EQ on askedTime.
    double askedTime = std::numeric_limits<double>::quiet_NaN();
};

// The handle is cast back without a check, so while this service is installed a settings slot may
// hold only null or a pointer to a live FakeEnvelope.
int32_t fakeEvaluate(void *envelope, double time, double *value) {
    auto *fake = static_cast<FakeEnvelope *>(envelope);
    fake->askedTime = time;
    *value = fake->value;
    return 0;
}

const EnvelopeService fakeService = [] {
    EnvelopeService service{};
    service.evaluate = fakeEvaluate;
    return service;
}();

class FrameUpdate : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fake goes in before create, so the instance is made and later destroyed under the
        // same service. TearDown puts the saved pointer back last, because services is shared with
        // code outside this fixture.
        saved_ = services.envelopes;
        services.envelopes = &fakeService;
        instance_ = static_cast<ShaderInstance *>(create());
        ASSERT_NE(instance_, nullptr);
    }
    void TearDown() override {
        // The fake envelopes belong to the test, not to the instance.
        for (int e = 0; e < envelopeSlotCount; ++e)
            instance_->settings.envelopes[e].envelope = nullptr;
        destroy(instance_);
        services.envelopes = saved_;
    }

    ShaderInstance &self() { return *instance_; }
    MorphKey &key(int k) { return *instance_->settings.morphKeys[k]; }

    // Appends a copy of key 0.
    MorphKey &addKey() {
        // Each key is its own allocation, so references returned earlier stay valid when more keys
        // are added. The copy is taken at the moment of the call: points set on key 0 before it
        // are inherited, later ones are not.
        const int k = instance_->settings.morphKeyCount++;
        instance_->settings.morphKeys[k] = new MorphKey(key(0));
        return key(k);
    }
    void setMorph(FakeEnvelope &envelope) {
        instance_->settings.envelopes[morphSlot].envelope = &envelope;
    }
    void update(double time = 1.25) { ASSERT_EQ(frameUpdate(instance_, 7, time), 0); }

    // The tables of source, each built alone from its six points.
    void expectTablesOf(const MorphKey &source) {
        // Neither array is initialised, and memcmp covers all bytes of all tables. The comparison
        // therefore relies on gatherPoints filling every point and buildSpectrumTable writing the
        // whole table.
        SpectrumTable expected[spectrumCount];
        SpectrumPoint points[pointCount];
        for (int s = 0; s < spectrumCount; ++s) {
            gatherPoints(source, s, points);
            buildSpectrumTable(s, points, expected[s]);
        }
        EXPECT_EQ(0, std::memcmp(expected, instance_->render.spectrumTables, sizeof expected));
    }

  private:
    const EnvelopeService *saved_ = nullptr;
    ShaderInstance *instance_ = nullptr;
};

// Keys 0, 1, 2 that differ in every spectrum but share their active flags.
void makeDistinctKeys(MorphKey &k0, MorphKey &k1, MorphKey &k2) {
    MorphKey *keys[] = {&k0, &k1, &k2};
    for (int k = 0; k < 3; ++k) {
        clearKey(*keys[k]);
        for (int s = 0; s < spectrumCount; ++s) {
            // Levels of neighbouring keys differ by 20 in the same spectrum, so tables taken from
            // the wrong key show up. Key 1, spectrum 2 gets level 20 + 14 + 3 = 37: point 0 at
            // position 80 with colour 37, 18, 9 and point 3 at position 15 with colour 9, 37, 218.
            const uint8_t level = uint8_t(20 * k + 7 * s + 3);
            setPoint(*keys[k], s, 0, {uint8_t(90 - 10 * k), {level, uint8_t(level / 2), 9}, 1});
            setPoint(*keys[k], s, 3, {uint8_t(10 + 5 * k), {9, level, uint8_t(255 - level)}, 1});
        }
    }
}

TEST_F(FrameUpdate, CurrentParametersFromSettingsOrEnvelopes) {
    for (int i = 0; i < channelCount; ++i) {
        self().settings.textureOpacity[i] = 10 + i;
        self().settings.edgeOpacity[i] = 20 + i;
        // Multiples of 0.125 are exact in binary, so the threshold can be compared with EXPECT_EQ.
        self().settings.edgeThreshold[i] = 0.125 * i;
    }
    // Envelope values pass unchanged, beyond their usual ranges too.
    FakeEnvelope over{150.0}, negative{-0.5}, edge{-12.0};
    self().settings.envelopes[envelopeSlotIndex(groupTextureOpacity, 2)].envelope = &over;
    self().settings.envelopes[envelopeSlotIndex(groupEdgeThreshold, 5)].envelope = &negative;
    self().settings.envelopes[envelopeSlotIndex(groupEdgeOpacity, 0)].envelope = &edge;
    update(3.5);
    for (int i = 0; i < channelCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(self().render.curTextureOpacity[i], i == 2 ? 150.0 : 10.0 + i);
        EXPECT_EQ(self().render.curEdgeOpacity[i], i == 0 ? -12.0 : 20.0 + i);
        EXPECT_EQ(self().render.curEdgeThreshold[i], i == 5 ? -0.5 : 0.125 * i);
    }
    EXPECT_EQ(over.askedTime, 3.5);
    EXPECT_EQ(negative.askedTime, 3.5);
}

TEST_F(FrameUpdate, WithoutMorphEnvelopeOnlyKeyZeroCounts) {
    // C++ leaves the order of the two addKey calls open, so the second argument may be key 2 and
    // the third key 1. That does no harm, since the expectations look keys up by index.
    makeDistinctKeys(key(0), addKey(), addKey());
    for (int dynamic : {1, 0}) {
        SCOPED_TRACE(dynamic);
        self().settings.dynamicMorph = dynamic;
        // Scribbled tables, and the caches told so: every byte is written again.
        std::memset(self().render.spectrumTables, 0x5a, sizeof self().render.spectrumTables);
        forgetFrame(self().render);
        update();
        expectTablesOf(key(0));
    }
}

TEST_F(FrameUpdate, MorphValuesThatSelectOneKey) {
    makeDistinctKeys(key(0), addKey(), addKey());
    struct Row {
        double m;
        int key;
    };
    // Values below 0 select key 0, values above the last index select the last key, and NaN falls
    // to key 0. The caches are not reset between rows, so a step such as 1.0 to 2.0 also checks
    // that a changed value rebuilds the tables.
    static const Row rows[] = {{-3, 0},
                               {0, 0},
                               {1.0, 1},
                               {2.0, 2},
                               {7.0, 2},
                               {std::numeric_limits<double>::quiet_NaN(), 0},
                               {std::numeric_limits<double>::infinity(), 2},
                               {-std::numeric_limits<double>::infinity(), 0}};
    for (int dynamic : {1, 0})
        for (const Row &row : rows) {
            SCOPED_TRACE(::testing::Message() << "dynamic " << dynamic << ", m " << row.m);
            self().settings.dynamicMorph = dynamic;
            // This envelope lives for one pass of the loop, so setMorph has to store its address
            // again before the next update.
            FakeEnvelope morph{row.m};
            setMorph(morph);
            update();
            expectTablesOf(key(row.key));
        }
}

TEST_F(FrameUpdate, StaticMorphCrossFadesAndTruncates) {
    self().settings.dynamicMorph = 0;
    clearKey(key(0));
    // Set before addKey, so both keys hold the same 3 in spectrum 1 and the fade between equal
    // values exposes the truncation.
    setPoint(key(0), 1, 0, {50, {3, 3, 3}, 1});
    setPoint(key(0), 0, 0, {50, {0, 100, 255}, 1});
    MorphKey &upper = addKey();
    setPoint(upper, 0, 0, {50, {100, 0, 255}, 1});
    // Key 0 has no active point in spectrum 8, and its table there counts as 255. Fading to the
    // black of the upper key leaves 255 * 0.7 = 178.5, stored as 178.
    setPoint(upper, 8, 2, {20, {0, 0, 0}, 1}); // the upper key's own flags count
    FakeEnvelope morph{0.3};
    setMorph(morph);
    update();
    for (int e = 0; e < tableSize; ++e) {
        SCOPED_TRACE(e);
        // 3 * 0.7 + 3 * 0.3 is just below 3.
        ASSERT_EQ(entryOf(self().render.spectrumTables[1], e), (Rgb{2, 2, 2}));
        // 100 * 0.3 and 100 * 0.7 give 30 and 70; 255 * 0.7 (white alpha against black) 178.5.
        ASSERT_EQ(entryOf(self().render.spectrumTables[0], e), (Rgb{30, 70, 255}));
        ASSERT_EQ(entryOf(self().render.spectrumTables[8], e), (Rgb{178, 178, 178}));
    }
}

// In dynamic mode the points themselves are blended into blendedKey and the tables are built from
// that, instead of fading two finished tables. Halfway between positions 0 and 100 the white point
// lands on 50.
TEST_F(FrameUpdate, DynamicMorphMovesPoints) {
    clearKey(key(0));
    setPoint(key(0), 1, 0, {0, {255, 255, 255}, 1});
    setPoint(key(0), 1, 1, {0, {0, 0, 0}, 1});
    setPoint(key(0), 4, 2, {0, {3, 3, 3}, 1});
    MorphKey &upper = addKey();
    setPoint(upper, 1, 0, {100, {255, 255, 255}, 1});
    setPoint(upper, 4, 2, {25, {3, 3, 3}, 1});
    FakeEnvelope morph{0.5};
    setMorph(morph);
    update();
    EXPECT_EQ(self().settings.blendedKey.positions[1][0], 50);
    EXPECT_EQ(self().settings.blendedKey.positions[4][2], 12); // 12.5 truncated
    EXPECT_EQ(self().settings.blendedKey.colors[4][2][0], 3);  // 1.5 + 1.5
    // The white point now sits at entry 127.
    const SpectrumTable &table = self().render.spectrumTables[1];
    EXPECT_EQ(table[127][0], 255);
    // A straight ramp from 0 at entry 0 to 255 at entry 127 gives 255 * 126 / 127 = 252.99 here,
    // truncated to 252.
    EXPECT_EQ(table[126][0], 252);
    EXPECT_EQ(table[0][0], 0);
    expectTablesOf(self().settings.blendedKey);

    // The envelope pointer and the default time stay the same and only the value changes, so a
    // blend reused because slot and time match would fail here.
    morph.value = 0.3;
    update();
    EXPECT_EQ(self().settings.blendedKey.colors[4][2][0], 2); // 2.1 + 0.9, just below 3
}

// Positions and colours are equal in both keys, so only the flags can alter the result. If the
// upper key's flag on point 1 counted, its 250 would appear in the table; if its cleared flag on
// point 0 counted, the 100 would be lost.
TEST_F(FrameUpdate, DynamicMorphTakesActiveFlagsFromKeyZeroOnly) {
    clearKey(key(0));
    setPoint(key(0), 2, 0, {40, {100, 100, 100}, 1});
    setPoint(key(0), 2, 1, {90, {250, 250, 250}, 0});
    MorphKey &upper = addKey();
    setPoint(upper, 2, 0, {40, {100, 100, 100}, 0});
    setPoint(upper, 2, 1, {90, {250, 250, 250}, 1});
    FakeEnvelope morph{0.5};
    setMorph(morph);
    update();
    EXPECT_EQ(0,
              std::memcmp(self().settings.blendedKey.active, key(0).active, sizeof key(0).active));
    // With point 0 as the one active point, the table is flat at its colour.
    for (int e = 0; e < tableSize; ++e)
        ASSERT_EQ(self().render.spectrumTables[2][e][0], 100) << e;
}

} // namespace
} // namespace tintaro::test
