// The data block: the settings part (layout, both versions, refusals) and
// the envelope entries after it.
#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include "base/byte_io.h"
#include "base/fault.h"
#include "persist/format/block_format.h"
#include "persist/format/preset_format.h"
#include "tests/persist/format/sample_settings.h"

namespace tintaro {
namespace {

using format::BlockLayout;

// Runs the settings decoder over a byte span and can report where it stopped. It also checks on
// every refusal that the reason mentions a byte, so each test using it covers the message too.
bool decode(std::span<const uint8_t> bytes, SettingsData &out, BlockLayout &layout,
            std::size_t *stop = nullptr) {
    format::SpanSource source(bytes);
    base::Fault error;
    const bool ok = format::decodeBlockSettings(source, out, layout, error);
    if (stop != nullptr) *stop = source.position();
    if (!ok) {
        EXPECT_NE(error.reason.find("byte"), std::string::npos) << error.reason;
    }
    return ok;
}

TEST(BlockFormat, SettingsPartRoundTripsAndStopsAtTheEnvelopes) {
    const SettingsData settings = test::sampleSettings(3, {});
    std::vector<uint8_t> bytes = format::encodeBlockSettings(settings);
    // The fixed part with the key count takes 505 bytes and each key 360, so three keys make 1585.
    ASSERT_EQ(bytes.size(), 505u + 3 * 360);
    bytes.push_back(0); // first presence byte
    SettingsData decoded;
    BlockLayout layout{};
    std::size_t stop = 0;
    ASSERT_TRUE(decode(bytes, decoded, layout, &stop));
    EXPECT_EQ(layout, BlockLayout::current);
    // The presence byte must be left unread, because the envelope decoder starts there.
    EXPECT_EQ(stop, bytes.size() - 1);
    // Settings are compared through their encoded form, which covers all that a preset stores in
    // one check.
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
    // With one key the settings end at 505 + 360 = 865. Slot 0 is absent, slot 1 is present with
    // its two bytes, and slot 2 is absent although bytes were supplied for it.
    const std::vector<uint8_t> tail(bytes.begin() + 865, bytes.begin() + 870);
    EXPECT_EQ(tail, (std::vector<uint8_t>{0, 1, 0xaa, 0xbb, 0}));
}

TEST(BlockFormat, VersionsBelow200CarryOnlyTheFixedPart) {
    for (int32_t version : {150, 199, 0, -1, INT32_MIN}) {
        SCOPED_TRACE(version);
        SettingsData stored = test::sampleSettings(1, {});
        stored.version = version;
        std::vector<uint8_t> bytes = format::encodeBlockSettings(stored);
        // Cuts the block just before the key count at byte 497, where the older layout ends.
        bytes.resize(497);
        SettingsData decoded;
        BlockLayout layout{};
        std::size_t stop = 0;
        ASSERT_TRUE(decode(bytes, decoded, layout, &stop));
        EXPECT_EQ(layout, BlockLayout::legacy);
        EXPECT_EQ(stop, 497u);
        EXPECT_EQ(decoded.version, version);
        ASSERT_EQ(decoded.keys.size(), 1u);
        // The older layout has no key list, so the decoder must build its single key from the
        // blended key.
        EXPECT_EQ(std::memcmp(&decoded.keys[0], &stored.blendedKey, sizeof(MorphKey)), 0);
        EXPECT_EQ(decoded.edgeThreshold[5], stored.edgeThreshold[5]);
    }
}

TEST(BlockFormat, DamagedSettingsAreRefusedAndLeaveTheTargetAlone) {
    const std::vector<uint8_t> whole = format::encodeBlockSettings(test::sampleSettings(2, {}));
    std::vector<std::vector<uint8_t>> cases;
    // 1025 is one above the limit. 3 is a valid count in itself, but the block carries only two
    // keys, so the data runs out.
    for (int32_t count : {0, -1, 1025, INT32_MIN, INT32_MAX, 3}) {
        std::vector<uint8_t> bytes = whole;
        base::encodeI32(count, &bytes[497]);
        cases.push_back(bytes);
    }
    // Adds every shorter prefix, from the empty block to one missing only its last byte.
    for (std::size_t length = 0; length < whole.size(); ++length)
        cases.emplace_back(whole.data(), whole.data() + length);
    // The target starts with recognisable contents and the layout with legacy, which this version
    // would not produce, so even a partial write before the refusal is noticed.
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

// Envelope data of a length only its reader knows: here a length byte and
// that many bytes, taken from the block as the service's reader would.
class LengthPrefixed : public format::EnvelopeEntryReader {
  public:
    explicit LengthPrefixed(format::SpanSource &source) : source_(source) {}
    std::vector<int> slots;
    int refuse = -1;

    bool read(int slot, base::Fault &fault) override {
        // Recorded before the refusal check, so the list shows which slots the decoder asked for,
        // including a refused one.
        slots.push_back(slot);
        if (slot == refuse) {
            fault = base::refusal("slot refused");
            return false;
        }
        const std::span<const uint8_t> rest = source_.rest();
        // The empty check must come first, as rest[0] does not exist otherwise. A length byte of 2
        // skips three bytes: itself and the two after it.
        return !rest.empty() && source_.skip(1 + std::size_t{rest[0]});
    }

  private:
    // The same source the decoder reads from, so skipping here moves the decoder on to the next
    // presence byte.
    format::SpanSource &source_;
};

class VectorSink : public format::ByteSink {
  public:
    std::vector<uint8_t> bytes;
    void write(const uint8_t *data, std::size_t count) override {
        bytes.insert(bytes.end(), data, data + count);
    }
};

class LengthPrefixedWriter : public format::EnvelopeEntryWriter {
  public:
    bool present(int slot) const override { return slot % 5 == 1; }
    void write(int slot, format::ByteSink &sink) override {
        // The leading 2 counts the bytes after it, in the form LengthPrefixed reads. The slot
        // number makes each entry's data different.
        const uint8_t data[] = {2, static_cast<uint8_t>(slot), 0xee};
        sink.write(data, sizeof data);
    }
};

TEST(BlockFormat, EnvelopeEntriesRoundTripAndRefuseWhereTheyEnd) {
    VectorSink sink;
    LengthPrefixedWriter writer;
    format::encodeEnvelopeEntries(sink, writer);
    // Slots 1, 6, 11 and 16 present: 19 presence bytes and four of data.
    ASSERT_EQ(sink.bytes.size(), 19u + 4 * 3);
    EXPECT_EQ(std::vector<uint8_t>(sink.bytes.begin(), sink.bytes.begin() + 6),
              (std::vector<uint8_t>{0, 1, 2, 1, 0xee, 0}));

    {
        format::SpanSource source(sink.bytes);
        LengthPrefixed reader(source);
        base::Fault fault;
        ASSERT_TRUE(format::decodeEnvelopeEntries(source, reader, fault)) << fault.reason;
        EXPECT_EQ(reader.slots, (std::vector<int>{1, 6, 11, 16}));
        EXPECT_EQ(source.position(), sink.bytes.size());
    }
    struct Case {
        std::size_t length;
        int refuse;
        const char *fault;
    };
    // Entries 0 and 1 take one and four bytes, so a cut at 5 falls at the start of entry 2. The
    // whole is 19 + 12 = 31 bytes, and byte 30 is the presence byte of entry 18. In the last case
    // the reader's own reason must come through unchanged.
    const Case cases[] = {
        {0, -1, "data ends early at byte 0 inside envelope entry 0"},
        {5, -1, "data ends early at byte 5 inside envelope entry 2"},
        {sink.bytes.size() - 1, -1, "data ends early at byte 30 inside envelope entry 18"},
        {sink.bytes.size(), 6, "slot refused"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        format::SpanSource source(std::span(sink.bytes).first(c.length));
        LengthPrefixed reader(source);
        reader.refuse = c.refuse;
        base::Fault fault;
        EXPECT_FALSE(format::decodeEnvelopeEntries(source, reader, fault));
        EXPECT_EQ(fault.reason, c.fault);
        // Data that ends early and a slot the reader refuses are both reported as the same step.
        EXPECT_EQ(fault.step, base::Step::refused);
    }
}

} // namespace
} // namespace tintaro
