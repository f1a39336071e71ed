// The preset codec: sizes, landmarks, presence words, round trips and refusals.
#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include "base/byte_io.h"
#include "base/fault.h"
#include "persist/format/preset_format.h"
#include "tests/persist/format/sample_settings.h"

namespace tintaro {
namespace {

using format::decodePreset;
using format::encodePreset;

// With one key, the first presence word comes after 509 bytes of fixed fields and one 360-byte
// key, at 869. The offset moves with the key count: two keys put it at 509 + 720 = 1229.
constexpr std::size_t firstPresenceOffset = 509 + 360; // with one key

// Overwrites four bytes where they stand, so the size and all later offsets stay the same. The
// range is not checked: offset + 4 must not exceed bytes.size().
void putI32(std::vector<uint8_t> &bytes, std::size_t offset, int32_t value) {
    base::encodeI32(value, bytes.data() + offset);
}

TEST(PresetFormat, SizesFollowKeysAndEnvelopes) {
    struct Case {
        const char *what;
        SettingsData settings;
        std::size_t bytes;
    };
    SettingsData twoKeys = defaultSettings();
    twoKeys.keys.push_back(test::patternKey(1));
    SettingsData emptyEnvelope = defaultSettings();
    emptyEnvelope.envelopes[4] = test::sampleEnvelope(0, 1);
    SettingsData threeKeyEnvelope = defaultSettings();
    threeKeyEnvelope.envelopes[18] = test::sampleEnvelope(3, 1);
    // The base of 945 is 509 fixed bytes, one key of 360 and 19 presence words of 4. A present
    // envelope adds 16 bytes for its key count and three words, then 40 for each key, so three
    // keys give 945 + 16 + 120 = 1081. The presence word itself adds nothing, since an absent slot
    // has one too.
    const Case cases[] = {
        {"one key, no envelope", defaultSettings(), 945},
        {"two keys", twoKeys, 945 + 360},
        {"an envelope without keys", emptyEnvelope, 945 + 16},
        {"an envelope of three keys", threeKeyEnvelope, 945 + 16 + 3 * 40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(encodePreset(c.settings).size(), c.bytes);
    }
}

TEST(PresetFormat, FieldsSitAtTheirOffsets) {
    SettingsData settings = test::sampleSettings(2, {0});
    // An arbitrary version shows that the encoder writes the stored number and not one of its own.
    settings.version = 123;
    const std::vector<uint8_t> bytes = encodePreset(settings);
    EXPECT_EQ(std::memcmp(bytes.data(), "TNXD", 4), 0);
    EXPECT_EQ(base::decodeI32(&bytes[4]), 123);
    EXPECT_EQ(bytes[8], settings.linkRole);
    EXPECT_EQ(bytes[9 + 2], settings.sourceChannel[2]);
    EXPECT_EQ(bytes[15 + 5], settings.compositeMode[5]);
    EXPECT_EQ(base::decodeI32(&bytes[21 + 4]), settings.textureOpacity[1]);
    EXPECT_EQ(base::decodeI32(&bytes[45 + 12]), settings.edgeInvert[3]);
    EXPECT_EQ(base::decodeI32(&bytes[69 + 20]), settings.edgeOpacity[5]);
    EXPECT_EQ(base::decodeF64(&bytes[93 + 8]), settings.edgeThreshold[1]);
    // Keys are compared as raw memory: the preset holds the 360 bytes of a key as they lie in the
    // struct, so a change to that struct's layout would change the format.
    EXPECT_EQ(std::memcmp(&bytes[141], &settings.blendedKey, 360), 0);
    EXPECT_EQ(base::decodeI32(&bytes[501]), 2);
    EXPECT_EQ(base::decodeI32(&bytes[505]), settings.dynamicMorph);
    EXPECT_EQ(std::memcmp(&bytes[509 + 360], &settings.keys[1], 360), 0);
    // Slot 0: presence 1, key count, three words, then each key's six fields.
    const std::size_t envelope = 509 + 2 * 360;
    const EnvelopeData &stored = *settings.envelopes[0];
    EXPECT_EQ(base::decodeI32(&bytes[envelope]), 1);
    // The envelope in slot 0 has no keys, so its record ends after the count and three words, and
    // slot 1's presence word follows at 4 + 16 = 20.
    EXPECT_EQ(base::decodeI32(&bytes[envelope + 4]), 0);
    EXPECT_EQ(base::decodeI32(&bytes[envelope + 8]), stored.envWord1);
    EXPECT_EQ(base::decodeI32(&bytes[envelope + 16]), stored.envWord3);
    EXPECT_EQ(base::decodeI32(&bytes[envelope + 20]), 0); // slot 1 absent
}

TEST(PresetFormat, EnvelopeKeyRecordsKeepFieldOrder) {
    SettingsData settings = defaultSettings();
    settings.envelopes[0] = EnvelopeData{1, 2, 3, {{7, 0.5, 1.5, 2.5, 3.5, -9}}};
    const std::vector<uint8_t> bytes = encodePreset(settings);
    // This is 869 + 4 + 16 = 889. A key record is an int32, four doubles and an int32 without
    // padding, 4 + 32 + 4 = 40 bytes, so its first double starts at 4 and not at a multiple of 8.
    const std::size_t key = firstPresenceOffset + 4 + 16;
    EXPECT_EQ(base::decodeI32(&bytes[key]), 7);
    EXPECT_EQ(base::decodeF64(&bytes[key + 4]), 0.5);
    EXPECT_EQ(base::decodeF64(&bytes[key + 12]), 1.5);
    EXPECT_EQ(base::decodeF64(&bytes[key + 20]), 2.5);
    EXPECT_EQ(base::decodeF64(&bytes[key + 28]), 3.5);
    EXPECT_EQ(base::decodeI32(&bytes[key + 36]), -9);
}

TEST(PresetFormat, PresenceWordAboveZeroMeansPresent) {
    struct Case {
        int32_t word;
        bool present;
    };
    static const Case cases[] = {{1, true},  {7, true},   {INT32_MAX, true},
                                 {0, false}, {-1, false}, {INT32_MIN, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        SettingsData settings = defaultSettings();
        // The bytes behind the word have to agree with it. A word above zero needs a record to
        // read, while for zero or less the next four bytes are already slot 1's presence word.
        if (c.present) settings.envelopes[0] = test::sampleEnvelope(2, 3);
        std::vector<uint8_t> bytes = encodePreset(settings);
        putI32(bytes, firstPresenceOffset, c.word);
        SettingsData decoded;
        base::Fault error;
        ASSERT_TRUE(decodePreset(bytes, decoded, error)) << error.reason;
        EXPECT_EQ(decoded.envelopes[0].has_value(), c.present);
        if (c.present) {
            EXPECT_EQ(decoded.envelopes[0]->keys.size(), 2u);
        }
    }
}

TEST(PresetFormat, RoundTripIsByteIdentical) {
    const SettingsData settings = test::sampleSettings(3, {0, 5, 6, 11, 17, 18});
    const std::vector<uint8_t> bytes = encodePreset(settings);
    SettingsData decoded;
    base::Fault error;
    ASSERT_TRUE(decodePreset(bytes, decoded, error)) << error.reason;
    // Equal bytes alone would not reveal an encoder that wrote a constant in place of some field,
    // so decoded values are also checked against the source settings below.
    EXPECT_EQ(encodePreset(decoded), bytes);
    ASSERT_EQ(decoded.keys.size(), 3u);
    EXPECT_EQ(std::memcmp(&decoded.keys[2], &settings.keys[2], sizeof(MorphKey)), 0);
    for (int slot = 0; slot < envelopeSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        ASSERT_EQ(decoded.envelopes[slot].has_value(), settings.envelopes[slot].has_value());
        if (!decoded.envelopes[slot]) continue;
        EXPECT_EQ(decoded.envelopes[slot]->keys.size(), settings.envelopes[slot]->keys.size());
        EXPECT_EQ(decoded.envelopes[slot]->envWord3, settings.envelopes[slot]->envWord3);
    }
}

TEST(PresetFormat, StoredVersionAndTrailingBytesAreAccepted) {
    SettingsData settings = defaultSettings();
    settings.version = -5;
    std::vector<uint8_t> bytes = encodePreset(settings);
    const std::vector<uint8_t> whole = bytes;
    // The five extra bytes are accepted but not kept: encoding again gives the preset without
    // them.
    bytes.insert(bytes.end(), {0xde, 0xad, 0xbe, 0xef, 1});
    SettingsData decoded;
    base::Fault error;
    ASSERT_TRUE(decodePreset(bytes, decoded, error)) << error.reason;
    EXPECT_EQ(decoded.version, -5);
    EXPECT_EQ(encodePreset(decoded), whole);
}

struct Damage {
    const char *what;
    std::vector<uint8_t> bytes;
};

// A preset of two keys and envelopes in slots 0 (no key) and 3 (one key) and 18 (three keys).
std::vector<uint8_t> damageBase() { return encodePreset(test::sampleSettings(2, {0, 3, 18})); }

std::vector<Damage> damagedPresets() {
    const std::vector<uint8_t> base = damageBase();
    const std::size_t count = 501;
    const std::size_t slot0 = 509 + 2 * 360;           // presence word of slot 0
    // Slot 0 takes 4 + 16 bytes, having no key, and the presence words of slots 1, 2 and 3 take 12
    // more: 1229 + 32 = 1261.
    const std::size_t slot3Keys = slot0 + 4 + 16 + 12; // key count of slot 3's record
    // Counted back from the end, because slot 18's record is the last thing in the preset and
    // begins with its key count: 1513 - 136 = 1377.
    const std::size_t slot18Keys = base.size() - (16 + 3 * 40) + 0;
    std::vector<Damage> cases;
    auto patched = [&](const char *what, std::size_t offset, int32_t value) {
        std::vector<uint8_t> bytes = base;
        putI32(bytes, offset, value);
        cases.push_back({what, bytes});
    };
    auto magic = base;
    magic[3] = 'd';
    cases.push_back({"magic TNXd", magic});
    patched("key count 0", count, 0);
    patched("key count -1", count, -1);
    patched("key count 1025", count, 1025);
    patched("key count INT32_MIN", count, INT32_MIN);
    // A third key would need 360 bytes from 1229 on, where only 284 are left.
    patched("key count beyond the keys held", count, 3);
    patched("envelope key count -1", slot3Keys, -1);
    patched("envelope key count INT32_MIN", slot3Keys, INT32_MIN);
    // INT32_MAX keys of 40 bytes come to -40 when wrapped to 32 bits, so a size check done in that
    // width could let this count through.
    patched("envelope key count INT32_MAX", slot3Keys, INT32_MAX);
    patched("last envelope one key more than held", slot18Keys, 4);
    // Nothing in the preset is to spare: every shorter prefix, from the empty one to the one
    // lacking a single byte, must be refused.
    for (std::size_t length = 0; length < base.size(); ++length)
        cases.push_back({"truncated", std::vector<uint8_t>(base.data(), base.data() + length)});
    return cases;
}

TEST(PresetFormat, DamagedPresetsAreRefusedWholeAndLeaveTheTargetAlone) {
    const SettingsData previous = test::sampleSettings(1, {7});
    const std::vector<uint8_t> previousBytes = encodePreset(previous);
    for (const Damage &damage : damagedPresets()) {
        // The truncated cases share one name, so the size is what tells them apart in a failure
        // message.
        SCOPED_TRACE(std::string(damage.what) + ", " + std::to_string(damage.bytes.size()) +
                     " bytes");
        // Each case gets a fresh copy, so a decode that writes part of its result before failing
        // shows up under its own case.
        SettingsData target = previous;
        base::Fault error;
        EXPECT_FALSE(decodePreset(damage.bytes, target, error));
        EXPECT_NE(error.reason.find("byte"), std::string::npos) << error.reason;
        EXPECT_EQ(encodePreset(target), previousBytes);
    }
}

TEST(PresetFormat, ErrorsNameTheOffset) {
    std::vector<uint8_t> bytes = damageBase();
    // A value out of range is reported at the start of its own field, here the key count.
    putI32(bytes, 501, 0);
    SettingsData target;
    base::Fault error;
    EXPECT_FALSE(decodePreset(bytes, target, error));
    EXPECT_NE(error.reason.find("at byte 501"), std::string::npos) << error.reason;
    const std::vector<uint8_t> whole = damageBase();
    // The cut falls inside the first key, which spans 509 to 869. The offset named is where the
    // data ends, not where the key starts.
    EXPECT_FALSE(decodePreset(std::span(whole).first(600), target, error));
    EXPECT_NE(error.reason.find("at byte 600"), std::string::npos) << error.reason;
}

} // namespace
} // namespace tintaro
