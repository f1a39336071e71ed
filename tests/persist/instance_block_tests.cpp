// load and save of the scene data block through memory states and the
// host's envelope service.
#include <climits>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "base/byte_io.h"
#include "core/services.h"
#include "host/services/envelope_service.h"
#include "host/services/memory_state.h"
#include "module/slots.h"
#include "persist/format/block_format.h"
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

// Runs save against an in-memory state and returns what was written. For modes other than 0 save
// must still answer 0, and the result is empty.
std::vector<uint8_t> saved(ShaderInstance &record, int32_t mode = 0) {
    host::MemorySaveState out(mode);
    const SaveState state = out.state();
    EXPECT_EQ(save(&record, &state), 0);
    return out.bytes();
}

// Loads bytes; returns how many the module took.
std::size_t loaded(ShaderInstance &record, std::span<const uint8_t> bytes, int32_t mode = 0) {
    // Load has to answer 0 even for damaged data and for modes it does not read, so its result
    // says nothing about success. Callers judge by the bytes taken and by the record afterwards.
    host::MemoryLoadState in(bytes, mode);
    const LoadState state = in.state();
    EXPECT_EQ(load(&record, &state), 0);
    return in.position();
}

// These are the bytes a block carries for the envelope. The tests need them apart from save, to
// build an expected block and to find where the last envelope's data begins.
std::vector<uint8_t> savedEnvelope(void *envelope) {
    host::MemorySaveState out;
    const SaveState state = out.state();
    EXPECT_EQ(services.envelopes->save(envelope, &state), 0);
    return out.bytes();
}

// The first and last slots and three pairs of neighbours are filled, with empty slots between, so
// an envelope that lands one slot off shows.
const std::vector<int> envelopeSlots = {0, 5, 6, 11, 12, 17, 18};

using InstanceBlock = InstanceTest;

TEST_F(InstanceBlock, NewInstanceSavesTheMinimalBlock) {
    const std::vector<uint8_t> bytes = saved(newInstance());
    // The keys start at 505, so one key and 19 presence bytes give 505 + 360 + 19 = 884. Offsets
    // differ from the preset's: the key count is at 497 here and at 501 there, and an absent slot
    // takes one byte, not four.
    ASSERT_EQ(bytes.size(), 884u);
    EXPECT_EQ(base::decodeI32(&bytes[0]), 210);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bytes[5 + i], i);
    EXPECT_EQ(base::decodeI32(&bytes[497]), 1);
    EXPECT_EQ(base::decodeI32(&bytes[501]), 1);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 19, bytes.end()), std::vector<uint8_t>(19, 0));
}

TEST_F(InstanceBlock, SavedBlockIsTheFormatLibrarysBlock) {
    ShaderInstance &record = instanceWith(test::sampleSettings(2, envelopeSlots));
    // Entries of slots without an envelope stay empty; only the listed slots have data to embed.
    std::array<std::vector<uint8_t>, envelopeSlotCount> envelopeBytes;
    for (int slot : envelopeSlots)
        envelopeBytes[slot] = savedEnvelope(record.settings.envelopes[slot].envelope);
    EXPECT_EQ(saved(record), format::encodeBlock(captureSettings(record.settings), envelopeBytes));
}

TEST_F(InstanceBlock, SaveThenLoadReproducesEverything) {
    ShaderInstance &source = instanceWith(test::sampleSettings(3, envelopeSlots));
    // Set on the source alone, so that the check on the target below shows the flag does not
    // travel in the block.
    source.settings.disabled = 1;
    const std::vector<uint8_t> bytes = saved(source);

    ShaderInstance &target = newInstance();
    EXPECT_EQ(loaded(target, bytes), bytes.size());
    const test::RecordSnapshot before = snapshot(source), after = snapshot(target);
    EXPECT_EQ(after.settings, before.settings); // every field, key bytes and envelope keys
    // A snapshot holds its settings with version 0, so the comparison above cannot see the version
    // and it is checked by itself.
    EXPECT_EQ(target.settings.version, 210);
    EXPECT_EQ(target.settings.disabled, 0);
    for (int slot = 0; slot < envelopeSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        void *original = source.settings.envelopes[slot].envelope;
        void *copy = target.settings.envelopes[slot].envelope;
        ASSERT_EQ(copy != nullptr, original != nullptr);
        if (copy == nullptr) continue;
        // The two instances must not share an envelope: the load makes one of its own and fills it
        // from the block.
        EXPECT_NE(copy, original);
        EXPECT_EQ(test::sampleCurve(copy), test::sampleCurve(original));
    }
    EXPECT_EQ(saved(target), bytes);
}

TEST_F(InstanceBlock, VersionBelow200LoadsIntoKeyZero) {
    SettingsData stored = test::sampleSettings(1, {});
    stored.version = 150;
    std::vector<uint8_t> bytes = format::encodeBlockSettings(stored);
    // The cut leaves out the key count and all that follows it; the last 360 bytes kept, from 137
    // on, are the blended key. A block of version 150 must load from these alone, and that key
    // becomes key 0.
    bytes.resize(497);

    ShaderInstance &fresh = newInstance();
    EXPECT_EQ(loaded(fresh, bytes), 497u);
    EXPECT_EQ(fresh.settings.version, 210);
    EXPECT_EQ(fresh.settings.morphKeyCount, 1);
    EXPECT_EQ(fresh.settings.dynamicMorph, 1);
    EXPECT_EQ(std::memcmp(fresh.settings.morphKeys[0], &stored.blendedKey, sizeof(MorphKey)), 0);
    EXPECT_EQ(fresh.settings.edgeThreshold[3], stored.edgeThreshold[3]);
    EXPECT_EQ(fresh.settings.compositeMode[2], stored.compositeMode[2]);
    for (int slot = 0; slot < envelopeSlotCount; ++slot)
        EXPECT_EQ(fresh.settings.envelopes[slot].envelope, nullptr);

    // An instance that already holds more keeps its other keys and its envelopes.
    ShaderInstance &full = instanceWith(test::sampleSettings(3, {2}));
    const test::RecordSnapshot before = snapshot(full);
    loaded(full, bytes);
    EXPECT_EQ(std::memcmp(full.settings.morphKeys[0], &stored.blendedKey, sizeof(MorphKey)), 0);
    EXPECT_EQ(snapshot(full).keys, before.keys);
    EXPECT_EQ(snapshot(full).envelopes, before.envelopes);
    // The same bytes leave 1 in the fresh instance and 0 in this one, so the value comes from what
    // the instance held and not from the block.
    EXPECT_EQ(full.settings.dynamicMorph, 0);
}

TEST_F(InstanceBlock, OnlyPresenceByteOneIsAnEnvelope) {
    ShaderInstance &source = instanceWith(test::sampleSettings(1, {7}));
    std::vector<uint8_t> bytes = saved(source);
    // Slots 0 to 2 are absent and take one byte each, which puts slot 3 at 868. A 2 there counts
    // as absent, unlike in a preset, where any word above zero means present.
    const std::size_t slot3 = 865 + 3; // presence bytes follow the one key
    bytes[slot3] = 2;

    ShaderInstance &target = instanceWith(test::sampleSettings(1, {3, 7}));
    const std::size_t envelopesBefore = test::testHost().envelopes.liveCount();
    loaded(target, bytes);
    EXPECT_EQ(target.settings.envelopes[3].envelope, nullptr);
    ASSERT_NE(target.settings.envelopes[7].envelope, nullptr);
    // The target held two envelopes and ends with one. The count also shows that none of the old
    // ones is left alive without an owner.
    EXPECT_EQ(test::testHost().envelopes.liveCount(), envelopesBefore - 1);
}

TEST_F(InstanceBlock, OtherModesOnlySetTheVersion) {
    ShaderInstance &record = instanceWith(test::sampleSettings(2, {4}));
    const std::vector<uint8_t> bytes = saved(newInstance());
    // A number no load sets, so that the change to 210 can be seen.
    record.settings.version = 77;
    test::RecordSnapshot before = snapshot(record);
    for (int32_t mode : {1, -1, 2}) {
        SCOPED_TRACE(mode);
        // The block offered is a whole and valid one, so taking 0 bytes shows that the mode alone
        // stops the read.
        EXPECT_EQ(loaded(record, bytes, mode), 0u);
        before.version = 210;
        EXPECT_EQ(snapshot(record), before);
        EXPECT_TRUE(saved(record, mode).empty());
    }
}

struct DamagedBlock {
    std::string what;
    std::vector<uint8_t> bytes;
};

// Every cut before the last envelope's data: within that data the block is
// whole as far as the module can tell, and the service decides.
std::vector<DamagedBlock> damagedBlocks(const std::vector<uint8_t> &base,
                                        std::size_t lastEnvelopeBytes) {
    std::vector<DamagedBlock> cases;
    // The base holds two keys, so a count of 4 is within reason by itself but asks for 720 bytes
    // more than the keys take up, and the load runs into the end of the data.
    for (int32_t count : {0, -1, 1025, INT32_MIN, 4}) {
        std::vector<uint8_t> bytes = base;
        base::encodeI32(count, &bytes[497]);
        cases.push_back({"key count " + std::to_string(count), bytes});
    }
    // lastEnvelopeBytes must not exceed base.size(), or the unsigned difference wraps to a huge
    // limit.
    for (std::size_t length = 0; length < base.size() - lastEnvelopeBytes; ++length)
        cases.push_back({"truncated at " + std::to_string(length),
                         std::vector<uint8_t>(base.data(), base.data() + length)});
    return cases;
}

TEST_F(InstanceBlock, DamagedBlocksLeaveTheInstanceAsItWas) {
    ShaderInstance &source = instanceWith(test::sampleSettings(2, {0, 9, 18}));
    const std::vector<uint8_t> base = saved(source);
    const std::size_t lastEnvelopeBytes =
        savedEnvelope(source.settings.envelopes[18].envelope).size();
    ShaderInstance &record = instanceWith(test::sampleSettings(3, {4}));
    record.settings.version = 77;
    test::RecordSnapshot before = snapshot(record);
    // Load sets the version even when it refuses the data, down to an empty block, so the expected
    // state is the old one with version 210.
    before.version = 210;
    const std::size_t envelopesBefore = test::testHost().envelopes.liveCount();
    for (const DamagedBlock &damage : damagedBlocks(base, lastEnvelopeBytes)) {
        SCOPED_TRACE(damage.what);
        record.settings.version = 77;
        loaded(record, damage.bytes);
        // Later cases reuse this record, so the first mismatch ends the test; going on would
        // compare them with a record already altered.
        ASSERT_EQ(snapshot(record), before);
        // Slots 0 and 9 come before slot 18, so a late cut fails after envelopes have been made.
        // Those must be destroyed again.
        ASSERT_EQ(test::testHost().envelopes.liveCount(), envelopesBefore);
    }
}

TEST_F(InstanceBlock, AnEnvelopeThatCannotBeMadeUndoesTheWholeLoad) {
    // Without an envelope nothing can read its data, nor anything after it.
    const std::vector<uint8_t> base = saved(instanceWith(test::sampleSettings(2, {0, 9, 18})));
    ShaderInstance &record = instanceWith(test::sampleSettings(1, {4}));
    const test::RecordSnapshot before = snapshot(record);
    const std::size_t envelopesBefore = test::testHost().envelopes.liveCount();
    // The block has three envelopes, and failures are counted from 0. At 0 nothing has been made
    // yet; at 2 the envelopes for slots 0 and 9 exist and have to be taken back.
    for (int failing : {0, 2}) {
        SCOPED_TRACE(failing);
        services.envelopes = &test::faultyEnvelopes({.create = failing});
        loaded(record, base);
        EXPECT_EQ(snapshot(record), before);
        EXPECT_EQ(test::testHost().envelopes.liveCount(), envelopesBefore);
    }
}

TEST_F(InstanceBlock, EnvelopeDataTheServiceCannotTakeLeavesTheRestLoaded) {
    // Slot 9 holds one key and slot 18 three; the service turns down slot 9's
    // data, whose key time is not a number, after reading all of it.
    ShaderInstance &source = instanceWith(test::sampleSettings(2, {0, 9, 18}));
    std::array<std::vector<uint8_t>, envelopeSlotCount> envelopeBytes;
    for (int slot : {0, 9, 18})
        envelopeBytes[slot] = savedEnvelope(source.settings.envelopes[slot].envelope);
    const std::size_t keyTime = 24; // after the service's 24-byte header
    // The damage goes into the service's own bytes before the block is put together, so the block
    // around them stays well formed.
    base::encodeF64(std::numeric_limits<double>::quiet_NaN(), &envelopeBytes[9][keyTime]);
    const SettingsData settings = captureSettings(source.settings);
    const std::vector<uint8_t> bytes = format::encodeBlock(settings, envelopeBytes);

    ShaderInstance &target = instanceWith(test::sampleSettings(1, {4, 9}));
    // All bytes are taken because the service reads slot 9's data to its end before turning it
    // down. That leaves the read position at the right place for slot 18.
    EXPECT_EQ(loaded(target, bytes), bytes.size());
    SettingsData expected = settings;
    expected.version = 0;                   // as a snapshot holds it
    expected.envelopes[9] = EnvelopeData{}; // the envelope stays as it was made
    EXPECT_EQ(snapshot(target).settings, format::encodePreset(expected));
    // Slot 4 is absent from the block, so the envelope the target had there goes even though the
    // service refused part of the data.
    EXPECT_EQ(target.settings.envelopes[4].envelope, nullptr);
    ASSERT_NE(target.settings.envelopes[18].envelope, nullptr);
    EXPECT_EQ(test::sampleCurve(target.settings.envelopes[18].envelope),
              test::sampleCurve(source.settings.envelopes[18].envelope));

    // Cut inside the last envelope's data: only the service can notice.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 7);
    ShaderInstance &again = instanceWith(test::sampleSettings(1, {4}));
    EXPECT_EQ(loaded(again, cut), cut.size());
    // Slot 18 now ends as an envelope without keys too, while slot 9 keeps the same expectation
    // from above, since its bad key time is still in the cut block.
    expected.envelopes[18] = EnvelopeData{};
    EXPECT_EQ(snapshot(again).settings, format::encodePreset(expected));
}

TEST_F(InstanceBlock, LoadResultsOfTheServiceAreNotRead) {
    ShaderInstance &source = instanceWith(test::sampleSettings(3, envelopeSlots));
    const std::vector<uint8_t> bytes = saved(source);
    // With this service in place the load must come out as with the usual one, so nothing in the
    // module may branch on what the service's load returns.
    services.envelopes = &test::envelopesAnsweringOne();
    ShaderInstance &target = instanceWith(test::sampleSettings(1, {4}));
    EXPECT_EQ(loaded(target, bytes), bytes.size());
    EXPECT_EQ(snapshot(target).settings, snapshot(source).settings);
    EXPECT_EQ(saved(target), bytes);
}

int32_t failingRead(void *, char *, int32_t) { return -1; }
// Fills exactly the bytes asked for but claims one more, 5 for a request of 4. A check for fewer
// bytes than asked would accept that and use the ones in the buffer; only a test for the exact
// count refuses it.
int32_t overlongRead(void *, char *buffer, int32_t bytes) {
    std::memset(buffer, 1, static_cast<std::size_t>(bytes));
    return bytes + 1;
}

TEST_F(InstanceBlock, ReadResultsOtherThanTheCountAskedAreTheEndOfData) {
    ShaderInstance &record = instanceWith(test::sampleSettings(2, {4}));
    test::RecordSnapshot before = snapshot(record);
    // Both readers fail from the first call on, so no field may be taken from the buffer, whether
    // it was left untouched or filled.
    for (auto read : {failingRead, overlongRead}) {
        const LoadState state{0, nullptr, read};
        EXPECT_EQ(load(&record, &state), 0);
        EXPECT_EQ(snapshot(record), before);
    }
}

} // namespace
} // namespace tintaro
