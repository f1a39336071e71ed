// Presets to and from live records: envelopes through the host's service,
// all-or-nothing application, and walking damaged key chains.
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "core/services.h"
#include "host/services/envelope_service.h"
#include "persist/format/preset_format.h"
#include "persist/preset_instance.h"
#include "tests/persist/faulty_envelopes.h"
#include "tests/persist/format/sample_settings.h"
#include "tests/persist/instance_fixture.h"
#include "tests/support/envelopes.h"

namespace tintaro {
namespace {

using test::InstanceTest;
using test::snapshot;

using PresetInstance = InstanceTest;

// The fixed size catches a change of the format that would alter both sides of the second
// comparison alike.
TEST_F(PresetInstance, NewInstanceHoldsTheDefaultSettings) {
    const std::vector<uint8_t> bytes =
        format::encodePreset(captureSettings(newInstance().settings));
    EXPECT_EQ(bytes.size(), 945u);
    EXPECT_EQ(bytes, format::encodePreset(defaultSettings()));
}

// The settings go through the whole circle: encoded, decoded, applied to a record that already
// holds other values, captured and encoded again.
TEST_F(PresetInstance, ApplyThenCaptureGivesTheSameBytes) {
    SettingsData settings = test::sampleSettings(4, {0, 3, 6, 12, 18});
    const std::vector<uint8_t> bytes = format::encodePreset(settings);
    SettingsData decoded;
    base::Fault error;
    ASSERT_TRUE(format::decodePreset(bytes, decoded, error)) << error.reason;

    // The record starts with envelopes in slots 1 and 3. Applying slots 0, 3, 6, 12 and 18 must
    // therefore empty slot 1, replace the envelope in slot 3 and fill four others.
    ShaderInstance &record = instanceWith(test::sampleSettings(2, {1, 3}));
    // Static, because the record still points at it when TearDown destroys the instance, after the
    // locals of the test body are gone.
    static EnvelopeDescriptor descriptor{};
    record.settings.envelopes[3].descriptor = &descriptor;
    // Slot 3 has an envelope before and after, slot 5 has none either time; the descriptor must
    // stay in both.
    record.settings.envelopes[5].descriptor = &descriptor;
    // Counted after the record got its first two envelopes, so a correct apply ends three higher:
    // 2 released, 5 made.
    const std::size_t envelopesBefore = test::testHost().envelopes.liveCount();
    ASSERT_TRUE(applySettings(decoded, record.settings));
    EXPECT_EQ(format::encodePreset(captureSettings(record.settings)), bytes);
    EXPECT_EQ(test::testHost().envelopes.liveCount(), envelopesBefore - 2 + 5); // old ones released
    EXPECT_EQ(record.settings.envelopes[3].descriptor, &descriptor);
    EXPECT_EQ(record.settings.envelopes[5].descriptor, &descriptor);
    EXPECT_EQ(record.settings.morphKeyCount, 4);
}

TEST_F(PresetInstance, EnvelopesCarryTheirWordsAndKeys) {
    SettingsData settings = defaultSettings();
    // The first three members must come back as envWord1 to envWord3 of the record the service
    // made.
    settings.envelopes[18] = EnvelopeData{
        envelopeBehaviorRepeat,
        envelopeBehaviorLinear,
        42,
        {{envelopeShapeLinear, 0.0, 1.0, 0, 0, 0}, {envelopeShapeLinear, 2.0, 3.0, 0, 0, 0}}};
    ShaderInstance &record = instanceWith(settings);
    auto *envelope = static_cast<EnvelopeRecord *>(record.settings.envelopes[morphSlot].envelope);
    ASSERT_NE(envelope, nullptr);
    EXPECT_EQ(envelope->keyCount, 2);
    EXPECT_EQ(envelope->envWord1, envelopeBehaviorRepeat);
    EXPECT_EQ(envelope->envWord2, envelopeBehaviorLinear);
    EXPECT_EQ(envelope->envWord3, 42);
    double value = 0;
    // The keys (0, 1) and (2, 3) give a slope of 1, so time 1 gives 2 and time 3 gives 4.
    services.envelopes->evaluate(envelope, 1.0, &value);
    EXPECT_DOUBLE_EQ(value, 2.0);
    services.envelopes->evaluate(envelope, 3.0, &value); // linear past the last key
    EXPECT_DOUBLE_EQ(value, 4.0);
}

TEST_F(PresetInstance, AppliedValuesAreKeptAsGiven) {
    for (const test::OddValues &c : test::oddValueCases()) {
        SCOPED_TRACE(c.what);
        SettingsData settings = test::oddSettings(c, {2, 18});
        // Encoded before the version is set to 3, so these are the bytes the record must give back
        // whatever version was passed in.
        const std::vector<uint8_t> bytes = format::encodePreset(settings);
        settings.version = 3; // not used: an applied record is current
        ShaderInstance &record = instanceWith(settings);
        EXPECT_EQ(record.settings.version, 210);
        EXPECT_EQ(format::encodePreset(captureSettings(record.settings)), bytes);
    }
}

TEST_F(PresetInstance, KeysTheServiceTurnsDownDoNotStopThePreset) {
    // The addKey faults below count keys across the whole preset, from 0. Slot 0 adds none, slot 9
    // adds key 0 and slot 18 adds keys 1 to 3, so 0 hits the only key of slot 9 and 3 the last key
    // of slot 18.
    const SettingsData good = test::sampleSettings(2, {0, 9, 18}); // 0, 1 and 3 keys
    SettingsData nanTime = good;
    nanTime.envelopes[18]->keys[1].keyReal1 = std::numeric_limits<double>::quiet_NaN();
    SettingsData withoutFirstKey = good, withoutLastKey = good, withoutNanKey = good;
    // Clearing the keys keeps the envelope itself: a refused key costs that key, not the slot.
    withoutFirstKey.envelopes[9]->keys.clear();
    withoutLastKey.envelopes[18]->keys.pop_back();
    withoutNanKey.envelopes[18]->keys.erase(withoutNanKey.envelopes[18]->keys.begin() + 1);
    struct Case {
        const char *what;
        // The cases refer to the settings declared above instead of copying them, so those must
        // outlive the table.
        const SettingsData &settings;
        test::EnvelopeFaults faults;
        bool answersOne; // instead of the faults
        const SettingsData &expected;
    };
    const Case cases[] = {
        {"a key time that is not a number", nanTime, {}, false, withoutNanKey},
        {"first key refused", good, {.addKey = 0}, false, withoutFirstKey},
        {"last key refused", good, {.addKey = 3}, false, withoutLastKey},
        {"every key taken, every answer 1", good, {}, true, good},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Made while the host's service is in place, so the envelopes of the starting record do
        // not use up the fault counts.
        ShaderInstance &record = instanceWith(test::sampleSettings(3, {4, 18}));
        services.envelopes =
            c.answersOne ? &test::envelopesAnsweringOne() : &test::faultyEnvelopes(c.faults);
        ASSERT_TRUE(applySettings(c.settings, record.settings));
        // Put back before the capture, and before the next case builds its starting record.
        services.envelopes = &host::envelopeService();
        EXPECT_EQ(format::encodePreset(captureSettings(record.settings)),
                  format::encodePreset(c.expected));
    }
}

TEST_F(PresetInstance, RefusedSettingsLeaveTheRecordAsItWas) {
    struct Case {
        const char *what;
        SettingsData settings;
        test::EnvelopeFaults faults;
    };
    const SettingsData good = test::sampleSettings(2, {0, 9, 18}); // 0, 1 and 3 keys
    SettingsData noKeys = good;
    noKeys.keys.clear();
    SettingsData tooManyKeys = good;
    // One key more than the limit; the keys added by resize are copies of patternKey(1).
    tooManyKeys.keys.resize(maxMorphKeys + 1, test::patternKey(1));
    // With create = 2 the third envelope fails after two were made, so the live count below shows
    // whether those two were released.
    const Case cases[] = {
        {"no key", noKeys, {}},
        {"1025 keys", tooManyKeys, {}},
        {"first envelope cannot be made", good, {.create = 0}},
        {"last envelope cannot be made", good, {.create = 2}},
    };
    // All cases share this record and one snapshot, so damage done by one refusal would also show
    // in the cases after it.
    ShaderInstance &record = instanceWith(test::sampleSettings(3, {4, 18}));
    const test::RecordSnapshot before = snapshot(record);
    const std::size_t envelopesBefore = test::testHost().envelopes.liveCount();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        services.envelopes = &test::faultyEnvelopes(c.faults);
        EXPECT_FALSE(applySettings(c.settings, record.settings));
        services.envelopes = &host::envelopeService();
        // Equal values are not enough here: the snapshot holds addresses, so keys or envelopes
        // that were rebuilt with the same contents fail too.
        EXPECT_EQ(snapshot(record), before);
        EXPECT_EQ(test::testHost().envelopes.liveCount(), envelopesBefore);
    }
}

// An envelope record of the module's own making, for chains the host would never build.
struct FakeEnvelope {
    EnvelopeRecord record{};
    KeyRecord keys[4]{};
    FakeEnvelope() {
        // The links point into the object's own array, so a copy would still lead to the keys of
        // the original; use it in place.
        record.firstKey = &keys[0];
        for (int i = 0; i < 4; ++i) {
            // Each key's time is its index, so the times collected in the test tell which keys the
            // walk reached.
            keys[i].keyReal1 = i;
            keys[i].next = i < 3 ? &keys[i + 1] : nullptr;
        }
        record.keyCount = 4;
    }
};

TEST(PresetEnvelopeWalk, BrokenChainsGiveTheKeysReachedBeforeTheBreak) {
    struct Case {
        const char *what;
        void (*damage)(FakeEnvelope &);
        std::vector<double> times;
    };
    // Neither the count nor the null link is enough to end every walk. Key 1 pointing at itself
    // under a count of 4 must give 0 and 1 once each, and the loop with a count of INT32_MAX must
    // end after four keys.
    static const Case cases[] = {
        {"whole chain", [](FakeEnvelope &) {}, {0, 1, 2, 3}},
        {"count below the chain", [](FakeEnvelope &e) { e.record.keyCount = 2; }, {0, 1}},
        {"count above the chain", [](FakeEnvelope &e) { e.record.keyCount = 1000; }, {0, 1, 2, 3}},
        {"negative count", [](FakeEnvelope &e) { e.record.keyCount = -3; }, {}},
        {"null first key", [](FakeEnvelope &e) { e.record.firstKey = nullptr; }, {}},
        {"loop back to the start",
         [](FakeEnvelope &e) { e.keys[3].next = &e.keys[0], e.record.keyCount = INT32_MAX; },
         {0, 1, 2, 3}},
        {"key pointing at itself", [](FakeEnvelope &e) { e.keys[1].next = &e.keys[1]; }, {0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new chain for each case, so that the damage does not add up.
        FakeEnvelope envelope;
        c.damage(envelope);
        const EnvelopeData data = writePresetEnvelope(&envelope.record);
        std::vector<double> times;
        for (const EnvelopeKeyData &key : data.keys)
            times.push_back(key.keyReal1);
        EXPECT_EQ(times, c.times);
    }
}

} // namespace
} // namespace tintaro
