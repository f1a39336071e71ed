// The data block's settings part: layout, both versions and refusals.
#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include "base/byte_io.h"
#include "persist/format/block_format.h"
#include "persist/format/preset_format.h"
#include "tests/persist/format/sample_settings.h"

namespace tintaro {
namespace {

using format::BlockLayout;

bool decode(std::span<const uint8_t> bytes, SettingsData &out, BlockLayout &layout,
            std::size_t *stop = nullptr) {
    format::SpanSource source(bytes);
    std::string error;
    const bool ok = format::decodeBlockSettings(source, out, layout, error);
    if (stop != nullptr) *stop = source.position();
    if (!ok) {
        EXPECT_NE(error.find("byte"), std::string::npos) << error;
    }
    return ok;
}

TEST(BlockFormat, SettingsPartRoundTripsAndStopsAtTheEnvelopes) {
    const SettingsData settings = test::sampleSettings(3, {});
    std::vector<uint8_t> bytes = format::encodeBlockSettings(settings);
    ASSERT_EQ(bytes.size(), 505u + 3 * 360);
    bytes.push_back(0); // first presence byte
    SettingsData decoded;
    BlockLayout layout{};
    std::size_t stop = 0;
    ASSERT_TRUE(decode(bytes, decoded, layout, &stop));
    EXPECT_EQ(layout, BlockLayout::current);
    EXPECT_EQ(stop, bytes.size() - 1);
    EXPECT_EQ(format::encodePreset(decoded), format::encodePreset(settings));
}

TEST(BlockFormat, WholeBlockPlacesPresenceBytesAndEnvelopeData) {
    SettingsData settings = defaultSettings();
    settings.envelopes[1] = EnvelopeData{};
    std::array<std::vector<uint8_t>, envelopeSlotCount> envelopeBytes;
    envelopeBytes[1] = {0xaa, 0xbb};
    envelopeBytes[2] = {0xcc}; // no envelope in slot 2: not written
    const std::vector<uint8_t> bytes = format::encodeBlock(settings, envelopeBytes);
    ASSERT_EQ(bytes.size(), format::minimalBlockBytes + 2);
    const std::vector<uint8_t> tail(bytes.begin() + 865, bytes.begin() + 870);
    EXPECT_EQ(tail, (std::vector<uint8_t>{0, 1, 0xaa, 0xbb, 0}));
}

TEST(BlockFormat, VersionsBelow200CarryOnlyTheFixedPart) {
    for (int32_t version : {150, 199, 0, -1, INT32_MIN}) {
        SCOPED_TRACE(version);
        SettingsData stored = test::sampleSettings(1, {});
        stored.version = version;
        std::vector<uint8_t> bytes = format::encodeBlockSettings(stored);
        bytes.resize(497);
        SettingsData decoded;
        BlockLayout layout{};
        std::size_t stop = 0;
        ASSERT_TRUE(decode(bytes, decoded, layout, &stop));
        EXPECT_EQ(layout, BlockLayout::legacy);
        EXPECT_EQ(stop, 497u);
        EXPECT_EQ(decoded.version, version);
        ASSERT_EQ(decoded.keys.size(), 1u);
        EXPECT_EQ(std::memcmp(&decoded.keys[0], &stored.blendedKey, sizeof(MorphKey)), 0);
        EXPECT_EQ(decoded.edgeThreshold[5], stored.edgeThreshold[5]);
    }
}

TEST(BlockFormat, DamagedSettingsAreRefusedAndLeaveTheTargetAlone) {
    const std::vector<uint8_t> base = format::encodeBlockSettings(test::sampleSettings(2, {}));
    std::vector<std::vector<uint8_t>> cases;
    for (int32_t count : {0, -1, 1025, INT32_MIN, INT32_MAX, 3}) {
        std::vector<uint8_t> bytes = base;
        base::encodeI32(count, &bytes[497]);
        cases.push_back(bytes);
    }
    for (std::size_t length = 0; length < base.size(); ++length)
        cases.emplace_back(base.data(), base.data() + length);
    const SettingsData previous = test::sampleSettings(1, {4});
    for (const std::vector<uint8_t> &bytes : cases) {
        SCOPED_TRACE(bytes.size());
        SettingsData target = previous;
        BlockLayout layout = BlockLayout::legacy;
        EXPECT_FALSE(decode(bytes, target, layout));
        EXPECT_EQ(format::encodePreset(target), format::encodePreset(previous));
        EXPECT_EQ(layout, BlockLayout::legacy);
    }
}

} // namespace
} // namespace tintaro
