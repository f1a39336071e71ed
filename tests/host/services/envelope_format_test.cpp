// The envelope service's save and load: round trip and damaged data.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

#include "base/byte_io.h"
#include "host/services/envelope_format.h"
#include "host/services/envelope_service.h"
#include "host/services/host_services.h"
#include "host/services/memory_state.h"
#include "tests/support/envelopes.h"

namespace {

using tintaro::base::ByteWriter;
using tintaro::host::envelopeService;
using tintaro::host::MemoryLoadState;
using tintaro::host::MemorySaveState;
using tintaro::test::envelopeBytes;
using tintaro::test::ScopedEnvelope;

// Saves envelopes to bytes and loads them into others, then feeds the loader data that is short,
// malformed or of another mode. The fixture holds a target envelope and a snapshot of its bytes;
// loadInto reports both the service's result and how far it read. A successful load must replace
// the target completely, and a refused one must leave it exactly as the snapshot has it. Damaged
// input is written field by field by encode, so that it can hold combinations the service refuses.
constexpr std::size_t headerBytes = 24;
// Four doubles and two 32-bit words: 4 * 8 + 2 * 4 = 40. The header is the 4-byte magic and five
// words: 4 + 5 * 4 = 24.
constexpr std::size_t keyBytes = 40;

// Loads bytes into envelope; the service's result and the bytes it read.
struct LoadOutcome {
    int32_t result;
    std::size_t consumed;
};
// The position is read after the load, so it also tells how much a refused load took from the
// stream.
LoadOutcome loadInto(void *envelope, std::span<const uint8_t> bytes, int32_t mode = 0) {
    MemoryLoadState loader(bytes, mode);
    const LoadState state = loader.state();
    const int32_t result = envelopeService().load(envelope, &state);
    return {result, loader.position()};
}

// An envelope the tests below try to overwrite: damaged data must leave it so.
class EnvelopeLoad : public ::testing::Test {
  protected:
    ScopedEnvelope target{{{0, 4}, {1, 8, 0, 0, envelopeShapeLinear}}, envelopeBehaviorRepeat};
    // Must stay declared after target: members are initialised in declaration order, and this one
    // reads the finished envelope.
    std::vector<uint8_t> targetBytes = envelopeBytes(target.get());

    void expectTargetUnchanged() {
        EXPECT_EQ(envelopeBytes(target.get()), targetBytes);
        EXPECT_EQ(target.record().keyCount, 2);
    }
};

TEST_F(EnvelopeLoad, RoundTripRestoresEveryStoredField) {
    // The fields differ from key to key so that a swapped or dropped one shows. Shape 42 is not a
    // known shape, yet it must be stored as it is.
    ScopedEnvelope source({{-1.5, 2, 0.5, -0.25, envelopeShapeTcb, -30},
                           {0, 1e300, 0, 1, envelopeShapeStepped, 7},
                           {4, -3, 1, 0, envelopeShapeLinear, 100},
                           {5, 0, 0, 0, 42, 0}},
                          envelopeBehaviorLinear, envelopeBehaviorRepeat);
    source.record().envWord3 = -9;
    const std::vector<uint8_t> bytes = envelopeBytes(source.get());
    ASSERT_EQ(bytes.size(), headerBytes + 4 * keyBytes);
    EXPECT_EQ(std::memcmp(bytes.data(), "TENV", 4), 0);

    const LoadOutcome outcome = loadInto(target.get(), bytes);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.consumed, bytes.size());
    EXPECT_EQ(envelopeBytes(target.get()), bytes);
    EXPECT_EQ(target.record().envWord1, envelopeBehaviorLinear);
    EXPECT_EQ(target.record().envWord3, -9);
    EXPECT_EQ(target.record().keyCount, 4);
    // The times fall before the first key, inside a stepped, a linear and an unknown-shape span,
    // and after the last key. Exact equality is fair, as both sides compute from the same bits.
    for (double time : {-3.0, -1.0, 0.5, 4.5, 9.0})
        EXPECT_EQ(tintaro::test::valueAt(target.get(), time),
                  tintaro::test::valueAt(source.get(), time));
}

TEST_F(EnvelopeLoad, ReadsNoFurtherThanItsOwnData) {
    std::vector<uint8_t> bytes = envelopeBytes(target.get());
    const std::size_t own = bytes.size();
    // These bytes look like the start of another envelope. A loader that read ahead would take
    // data that belongs to whatever follows in the stream.
    bytes.insert(bytes.end(), {'T', 'E', 'N', 'V', 1, 0, 0, 0});
    ScopedEnvelope other;
    const LoadOutcome outcome = loadInto(other.get(), bytes);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.consumed, own);
}

TEST_F(EnvelopeLoad, AnEmptyEnvelopeRoundTrips) {
    ScopedEnvelope empty;
    const std::vector<uint8_t> bytes = envelopeBytes(empty.get());
    EXPECT_EQ(bytes.size(), headerBytes);
    EXPECT_EQ(loadInto(target.get(), bytes).result, 0);
    EXPECT_EQ(target.record().keyCount, 0);
    EXPECT_EQ(target.record().firstKey, nullptr);
}

TEST_F(EnvelopeLoad, DataCutShortAtAnyLengthIsRefused) {
    ScopedEnvelope source({{0, 1}, {1, 2}, {2, 3}});
    const std::vector<uint8_t> bytes = envelopeBytes(source.get());
    // Three keys make 24 + 3 * 40 = 144 bytes, so the cuts fall inside the header, inside keys and
    // exactly between keys. The target may therefore change only once everything has been read.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_NE(loadInto(target.get(), std::span(bytes).first(length)).result, 0);
        expectTargetUnchanged();
    }
}

struct StoredKey {
    double time, value, tension, continuity;
    int32_t shape, bias;
};

// One damaged stream. keyCount is written as given and is independent of keys.size(), which lets a
// row claim more keys than it holds.
struct DamageCase {
    const char *name;
    const char *magic;
    int32_t version, keyCount;
    std::vector<StoredKey> keys;
};

void PrintTo(const DamageCase &c, std::ostream *out) { *out << c.name; }

// Writes the fields in stored order without checking them. The three zero words between version
// and count keep the header at its 24 bytes.
std::vector<uint8_t> encode(const DamageCase &c) {
    ByteWriter out;
    out.bytes(c.magic, 4);
    for (int32_t word : {c.version, 0, 0, 0, c.keyCount})
        out.i32(word);
    for (const StoredKey &key : c.keys) {
        for (double real : {key.time, key.value, key.tension, key.continuity})
            out.f64(real);
        out.i32(key.shape);
        out.i32(key.bias);
    }
    return out.take();
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
// A valid key, used where the header is at fault, so that the refusal cannot come from the key.
const StoredKey plain{1, 1, 0, 0, 0, 0};

// The bad magic must stay first, because a later test picks it by index. Equal times are refused
// here, although addKey treats them as a replacement.
const DamageCase damageCases[] = {
    {"bad magic", "TENW", 1, 1, {plain}},
    {"version 0", "TENV", 0, 1, {plain}},
    {"version 2", "TENV", 2, 1, {plain}},
    {"negative key count", "TENV", 1, -1, {plain}},
    {"key count beyond the bound", "TENV", 1, tintaro::host::envelopes::maxStoredKeys + 1, {plain}},
    {"huge key count", "TENV", 1, 0x7fffffff, {plain, plain}},
    {"more keys counted than stored", "TENV", 1, 3, {{0, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}}},
    {"NaN time", "TENV", 1, 1, {{nan, 1, 0, 0, 0, 0}}},
    {"infinite value", "TENV", 1, 1, {{0, inf, 0, 0, 0, 0}}},
    {"NaN tension", "TENV", 1, 1, {{0, 1, nan, 0, 0, 0}}},
    {"infinite continuity", "TENV", 1, 1, {{0, 1, 0, -inf, 0, 0}}},
    {"two keys at one time", "TENV", 1, 2, {{1, 1, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0}}},
    {"keys out of time order", "TENV", 1, 2, {{2, 1, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0}}},
};

class DamagedEnvelopeData : public EnvelopeLoad,
                            public ::testing::WithParamInterface<DamageCase> {};

// A loader may stop early at the first fault, so only an upper limit on the bytes read is checked.
TEST_P(DamagedEnvelopeData, IsRefusedAndTheEnvelopeKept) {
    const std::vector<uint8_t> bytes = encode(GetParam());
    const LoadOutcome outcome = loadInto(target.get(), bytes);
    EXPECT_NE(outcome.result, 0);
    EXPECT_LE(outcome.consumed, bytes.size());
    expectTargetUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedEnvelopeData, ::testing::ValuesIn(damageCases));

TEST_F(EnvelopeLoad, ABadMagicIsNoticedBeforeAnyMoreIsRead) {
    const std::vector<uint8_t> bytes = encode(damageCases[0]);
    // The stream has 64 bytes, and only the magic may have been taken from it.
    EXPECT_EQ(loadInto(target.get(), bytes).consumed, 4u);
}

TEST_F(EnvelopeLoad, StatesOfAnotherModeMoveNothing) {
    const std::vector<uint8_t> bytes = envelopeBytes(target.get());
    ScopedEnvelope other;
    // Mode 1 is refused before any byte moves, although the bytes themselves are a valid envelope.
    const LoadOutcome outcome = loadInto(other.get(), bytes, 1);
    EXPECT_NE(outcome.result, 0);
    EXPECT_EQ(outcome.consumed, 0u);

    MemorySaveState saver(1);
    const SaveState state = saver.state();
    EXPECT_NE(envelopeService().save(target.get(), &state), 0);
    EXPECT_TRUE(saver.bytes().empty());
}

} // namespace
