// load and save of the scene data block through memory states and the
// host's envelope service.
#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include "core/operations.h"
#include "core/services.h"
#include "host/services/envelope_service.h"
#include "host/services/memory_state.h"
#include "persist/format/block_format.h"
#include "persist/format/byte_io.h"
#include "persist/format/preset_format.h"
#include "persist/preset_instance.h"
#include "tests/persist/faulty_envelopes.h"
#include "tests/persist/format/sample_settings.h"
#include "tests/persist/instance_fixture.h"

namespace tintaro {
namespace {

using testing::InstanceTest;
using testing::snapshot;

std::vector<uint8_t> saved(ShaderInstance &record, int32_t mode = 0) {
    host::MemorySaveState out(mode);
    const SaveState state = out.state();
    EXPECT_EQ(save(&record, &state), 0);
    return out.bytes();
}

// Loads bytes; returns how many the module took.
std::size_t loaded(ShaderInstance &record, std::span<const uint8_t> bytes, int32_t mode = 0) {
    host::MemoryLoadState in(bytes, mode);
    const LoadState state = in.state();
    EXPECT_EQ(load(&record, &state), 0);
    return in.position();
}

std::vector<uint8_t> savedEnvelope(void *envelope) {
    host::MemorySaveState out;
    const SaveState state = out.state();
    EXPECT_EQ(services.envelopes->save(envelope, &state), 0);
    return out.bytes();
}

const std::vector<int> envelopeSlots = {0, 5, 6, 11, 12, 17, 18};

using InstanceBlock = InstanceTest;

TEST_F(InstanceBlock, NewInstanceSavesTheMinimalBlock) {
    const std::vector<uint8_t> bytes = saved(newInstance());
    ASSERT_EQ(bytes.size(), 884u);
    EXPECT_EQ(format::decodeI32(&bytes[0]), 210);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bytes[5 + i], i);
    EXPECT_EQ(format::decodeI32(&bytes[497]), 1);
    EXPECT_EQ(format::decodeI32(&bytes[501]), 1);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 19, bytes.end()), std::vector<uint8_t>(19, 0));
}

TEST_F(InstanceBlock, SavedBlockIsTheFormatLibrarysBlock) {
    ShaderInstance &record = instanceWith(testing::sampleSettings(2, envelopeSlots));
    std::array<std::vector<uint8_t>, envelopeSlotCount> envelopeBytes;
    for (int slot : envelopeSlots)
        envelopeBytes[slot] = savedEnvelope(envelopeSlot(record, slot).envelope);
    EXPECT_EQ(saved(record), format::encodeBlock(captureSettings(record), envelopeBytes));
}

TEST_F(InstanceBlock, SaveThenLoadReproducesEverything) {
    ShaderInstance &source = instanceWith(testing::sampleSettings(3, envelopeSlots));
    source.disabled = 1;
    const std::vector<uint8_t> bytes = saved(source);

    ShaderInstance &target = newInstance();
    EXPECT_EQ(loaded(target, bytes), bytes.size());
    const testing::RecordSnapshot before = snapshot(source), after = snapshot(target);
    EXPECT_EQ(after.settings, before.settings); // every field, key bytes and envelope keys
    EXPECT_EQ(target.version, 210);
    EXPECT_EQ(target.disabled, 0);
    for (int slot = 0; slot < envelopeSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        void *original = envelopeSlot(source, slot).envelope;
        void *copy = envelopeSlot(target, slot).envelope;
        ASSERT_EQ(copy != nullptr, original != nullptr);
        if (copy == nullptr) continue;
        EXPECT_NE(copy, original);
        EXPECT_EQ(testing::sampleCurve(copy), testing::sampleCurve(original));
    }
    EXPECT_EQ(saved(target), bytes);
}

TEST_F(InstanceBlock, VersionBelow200LoadsIntoKeyZero) {
    SettingsData stored = testing::sampleSettings(1, {});
    stored.version = 150;
    std::vector<uint8_t> bytes = format::encodeBlockSettings(stored);
    bytes.resize(497);

    ShaderInstance &fresh = newInstance();
    EXPECT_EQ(loaded(fresh, bytes), 497u);
    EXPECT_EQ(fresh.version, 210);
    EXPECT_EQ(fresh.morphKeyCount, 1);
    EXPECT_EQ(fresh.dynamicMorph, 1);
    EXPECT_EQ(std::memcmp(fresh.morphKeys[0], &stored.blendedKey, sizeof(MorphKey)), 0);
    EXPECT_EQ(fresh.edgeThreshold[3], stored.edgeThreshold[3]);
    EXPECT_EQ(fresh.compositeMode[2], stored.compositeMode[2]);
    for (int slot = 0; slot < envelopeSlotCount; ++slot)
        EXPECT_EQ(envelopeSlot(fresh, slot).envelope, nullptr);

    // An instance that already holds more keeps its other keys and its envelopes.
    ShaderInstance &full = instanceWith(testing::sampleSettings(3, {2}));
    const testing::RecordSnapshot before = snapshot(full);
    loaded(full, bytes);
    EXPECT_EQ(std::memcmp(full.morphKeys[0], &stored.blendedKey, sizeof(MorphKey)), 0);
    EXPECT_EQ(snapshot(full).keys, before.keys);
    EXPECT_EQ(snapshot(full).envelopes, before.envelopes);
    EXPECT_EQ(full.dynamicMorph, 0);
}

TEST_F(InstanceBlock, OnlyPresenceByteOneIsAnEnvelope) {
    ShaderInstance &source = instanceWith(testing::sampleSettings(1, {7}));
    std::vector<uint8_t> bytes = saved(source);
    const std::size_t slot3 = 865 + 3; // presence bytes follow the one key
    bytes[slot3] = 2;

    ShaderInstance &target = instanceWith(testing::sampleSettings(1, {3, 7}));
    const std::size_t envelopesBefore = host::liveEnvelopeCount();
    loaded(target, bytes);
    EXPECT_EQ(envelopeSlot(target, 3).envelope, nullptr);
    ASSERT_NE(envelopeSlot(target, 7).envelope, nullptr);
    EXPECT_EQ(host::liveEnvelopeCount(), envelopesBefore - 1);
}

TEST_F(InstanceBlock, OtherModesOnlySetTheVersion) {
    ShaderInstance &record = instanceWith(testing::sampleSettings(2, {4}));
    const std::vector<uint8_t> bytes = saved(newInstance());
    record.version = 77;
    testing::RecordSnapshot before = snapshot(record);
    for (int32_t mode : {1, -1, 2}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(loaded(record, bytes, mode), 0u);
        before.version = 210;
        EXPECT_EQ(snapshot(record), before);
        EXPECT_TRUE(saved(record, mode).empty());
    }
}

TEST_F(InstanceBlock, OutOfRangeValuesAreBroughtIntoRange) {
    SettingsData stored = testing::sampleSettings(2, {});
    stored.linkRole = 4;
    stored.sourceChannel[1] = 9;
    stored.compositeMode[4] = 13;
    stored.edgeInvert[0] = 3;
    stored.dynamicMorph = -2;
    stored.keys[1].positions[5][5] = 250;
    stored.keys[0].active[2][1] = 7;
    SettingsData expected = stored;
    expected.linkRole = roleSlave;
    expected.sourceChannel[1] = 1;
    expected.compositeMode[4] = modeNormal;
    expected.edgeInvert[0] = 0;
    expected.dynamicMorph = 1;
    expected.keys[1].positions[5][5] = 100;
    expected.keys[0].active[2][1] = 0;

    std::vector<uint8_t> bytes = format::encodeBlock(stored, {});
    ShaderInstance &record = newInstance();
    loaded(record, bytes);
    EXPECT_EQ(format::encodePreset(captureSettings(record)), format::encodePreset(expected));
}

struct DamagedBlock {
    std::string what;
    std::vector<uint8_t> bytes;
};

std::vector<DamagedBlock> damagedBlocks(const std::vector<uint8_t> &base) {
    std::vector<DamagedBlock> cases;
    for (int32_t count : {0, -1, 1025, INT32_MIN, 4}) {
        std::vector<uint8_t> bytes = base;
        format::encodeI32(count, &bytes[497]);
        cases.push_back({"key count " + std::to_string(count), bytes});
    }
    std::vector<uint8_t> garbage = base;
    std::memset(&garbage[505 + 2 * 360 + 1], 0xee, 8); // slot 0's envelope data
    cases.push_back({"envelope data the service refuses", garbage});
    for (std::size_t length = 0; length < base.size(); ++length)
        cases.push_back({"truncated at " + std::to_string(length),
                         std::vector<uint8_t>(base.data(), base.data() + length)});
    return cases;
}

TEST_F(InstanceBlock, DamagedBlocksLeaveTheInstanceAsItWas) {
    const std::vector<uint8_t> base = saved(instanceWith(testing::sampleSettings(2, {0, 9, 18})));
    ShaderInstance &record = instanceWith(testing::sampleSettings(3, {4}));
    record.version = 77;
    testing::RecordSnapshot before = snapshot(record);
    before.version = 210;
    const std::size_t envelopesBefore = host::liveEnvelopeCount();
    for (const DamagedBlock &damage : damagedBlocks(base)) {
        SCOPED_TRACE(damage.what);
        record.version = 77;
        loaded(record, damage.bytes);
        ASSERT_EQ(snapshot(record), before);
        ASSERT_EQ(host::liveEnvelopeCount(), envelopesBefore);
    }
}

TEST_F(InstanceBlock, RefusedEnvelopesUndoTheWholeLoad) {
    const std::vector<uint8_t> base = saved(instanceWith(testing::sampleSettings(2, {0, 9, 18})));
    ShaderInstance &record = instanceWith(testing::sampleSettings(1, {4}));
    const testing::RecordSnapshot before = snapshot(record);
    const std::size_t envelopesBefore = host::liveEnvelopeCount();
    const testing::EnvelopeFaults faults[] = {
        {.create = 0}, {.create = 2}, {.load = 0}, {.load = 2}};
    for (const testing::EnvelopeFaults &fault : faults) {
        SCOPED_TRACE(std::to_string(fault.create) + " " + std::to_string(fault.load));
        services.envelopes = &testing::faultyEnvelopes(fault);
        loaded(record, base);
        EXPECT_EQ(snapshot(record), before);
        EXPECT_EQ(host::liveEnvelopeCount(), envelopesBefore);
    }
}

int32_t failingRead(void *, char *, int32_t) { return -1; }
int32_t overlongRead(void *, char *buffer, int32_t bytes) {
    std::memset(buffer, 1, static_cast<std::size_t>(bytes));
    return bytes + 1;
}

TEST_F(InstanceBlock, ReadResultsOtherThanTheCountAskedAreTheEndOfData) {
    ShaderInstance &record = instanceWith(testing::sampleSettings(2, {4}));
    testing::RecordSnapshot before = snapshot(record);
    for (auto read : {failingRead, overlongRead}) {
        const LoadState state{0, nullptr, read};
        EXPECT_EQ(load(&record, &state), 0);
        EXPECT_EQ(snapshot(record), before);
    }
}

} // namespace
} // namespace tintaro
