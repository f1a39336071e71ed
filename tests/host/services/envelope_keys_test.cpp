// Keys of the envelope service: ordering, ownership, copy and destroy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "host/services/envelope_service.h"
#include "host/services/host_services.h"
#include "tests/support/envelopes.h"

namespace {

using tintaro::host::envelopeService;
using tintaro::host::KeySpec;
using tintaro::test::chainOf;
using tintaro::test::envelopeBytes;
using tintaro::test::ScopedEnvelope;
using tintaro::test::valueAt;

// The chain, keyCount and time order agree.
void expectConsistent(const void *envelope, std::size_t keys) {
    // Walks the chain separately from the stored count, so that a key linked but not counted, or
    // counted but not linked, is found.
    const auto &record = *static_cast<const EnvelopeRecord *>(envelope);
    const auto chain = chainOf(envelope);
    ASSERT_EQ(chain.size(), keys);
    EXPECT_EQ(record.keyCount, static_cast<int32_t>(keys));
    // The comparison is strict, so two keys at one time fail as well as keys out of order.
    for (std::size_t i = 1; i < chain.size(); ++i)
        EXPECT_LT(chain[i - 1]->keyReal1, chain[i]->keyReal1);
}

TEST(EnvelopeKeys, AddedOutOfOrderTheyAreLinkedInTimeOrder) {
    ScopedEnvelope envelope;
    for (double time : {3.0, -1.0, 2.0, 0.5, 10.0})
        EXPECT_EQ(tintaro::test::testHost().envelopes.addKey(envelope.get(), {time, time * 3}), 0);
    expectConsistent(envelope.get(), 5);
    EXPECT_EQ(chainOf(envelope.get()).front()->keyReal1, -1.0);
    EXPECT_EQ(chainOf(envelope.get()).back()->next, nullptr);
}

TEST(EnvelopeKeys, AddKeyTakesTheCallersRecord) {
    ScopedEnvelope envelope;
    // The service links this very record instead of copying it, so after a successful addKey the
    // envelope owns it and the caller must not free it. The checks below also fix which field
    // holds which value: keyReal2 to keyReal4 are value, tension and continuity, keyWord1 is the
    // shape and keyWord2 the bias.
    KeyRecord *key = tintaro::host::newKeyRecord({1.5, 4, 0.25, -0.5, envelopeShapeLinear, 30});
    ASSERT_EQ(envelopeService().addKey(envelope.get(), key), 0);
    ASSERT_EQ(envelope.record().firstKey, key);
    EXPECT_EQ(key->keyReal2, 4.0);
    EXPECT_EQ(key->keyReal3, 0.25);
    EXPECT_EQ(key->keyReal4, -0.5);
    EXPECT_EQ(key->keyWord1, envelopeShapeLinear);
    EXPECT_EQ(key->keyWord2, 30);
}

TEST(EnvelopeKeys, AKeyAtAnExistingTimeReplacesIt) {
    ScopedEnvelope envelope({{0, 1}, {1, 2}, {2, 3}});
    EXPECT_EQ(tintaro::test::testHost().envelopes.addKey(envelope.get(), {1, 20}), 0);
    // Still three keys: the new one takes the old one's place instead of standing beside it.
    expectConsistent(envelope.get(), 3);
    EXPECT_EQ(valueAt(envelope.get(), 1), 20.0);
}

TEST(EnvelopeKeys, KeysWithNonFiniteRealsAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each entry spoils one of the four reals, time, value, tension or continuity, and leaves the
    // others finite.
    const KeySpec refused[] = {{nan, 1},  {inf, 1},       {1, nan},
                               {1, -inf}, {1, 1, nan, 0}, {1, 1, 0, inf}};
    ScopedEnvelope envelope({{0, 5}});
    for (const KeySpec &spec : refused)
        EXPECT_NE(tintaro::test::testHost().envelopes.addKey(envelope.get(), spec), 0);
    expectConsistent(envelope.get(), 1);
    EXPECT_EQ(valueAt(envelope.get(), 1), 5.0);
}

TEST(EnvelopeKeys, NullKeysAndUnknownHandlesAreRefused) {
    ScopedEnvelope envelope;
    EXPECT_NE(envelopeService().addKey(envelope.get(), nullptr), 0);
    int unknown = 0;
    // The key is taken (and freed) even when the handle is not an envelope.
    EXPECT_NE(envelopeService().addKey(&unknown, tintaro::host::newKeyRecord({1, 1})), 0);
    // Starts at 3 so that the 0 expected below proves that a failed evaluate writes its output.
    double value = 3;
    EXPECT_NE(envelopeService().evaluate(&unknown, 0, &value), 0);
    EXPECT_EQ(value, 0.0);
    // Destroying an unknown handle or null must do nothing; the variable keeping its value shows
    // that it was not written to.
    envelopeService().destroy(&unknown);
    envelopeService().destroy(nullptr);
    EXPECT_EQ(unknown, 0);
}

TEST(EnvelopeKeys, CreateAndDestroyKeepTheLiveCount) {
    // Counted relative to this figure, because the test host may already hold other envelopes.
    const std::size_t before = tintaro::test::testHost().envelopes.liveCount();
    int32_t word = 0;
    void *envelope = envelopeService().create(&word);
    ASSERT_NE(envelope, nullptr);
    EXPECT_TRUE(tintaro::test::testHost().envelopes.isLive(envelope));
    EXPECT_EQ(tintaro::test::testHost().envelopes.liveCount(), before + 1);
    tintaro::test::testHost().envelopes.addKey(envelope, {0, 1});
    envelopeService().destroy(envelope);
    EXPECT_FALSE(tintaro::test::testHost().envelopes.isLive(envelope));
    EXPECT_EQ(tintaro::test::testHost().envelopes.liveCount(), before);
}

TEST(EnvelopeKeys, AChainRelinkedByTheCallerIsFollowed) {
    ScopedEnvelope envelope({{0, 0, 0, 0, envelopeShapeLinear},
                             {1, 10, 0, 0, envelopeShapeLinear},
                             {2, 30, 0, 0, envelopeShapeLinear}});
    EnvelopeRecord &record = envelope.record();
    KeyRecord *first = record.firstKey;
    // The caller may edit the chain directly, provided firstKey and keyCount are changed together.
    // Afterwards evaluation must start from the new first key: time 0 now lies before it and gives
    // 10, and time 1.5 gives (10 + 30) / 2 = 20.
    record.firstKey = first->next;
    record.keyCount = 2;
    // Key records are released with free, so they have to come from the matching C allocation
    // functions.
    std::free(first);
    EXPECT_EQ(valueAt(envelope.get(), 0), 10.0);
    EXPECT_EQ(valueAt(envelope.get(), 1.5), 20.0);
    EXPECT_EQ(tintaro::test::testHost().envelopes.addKey(envelope.get(),
                                                         {3, 40, 0, 0, envelopeShapeLinear}),
              0);
    expectConsistent(envelope.get(), 3);
}

TEST(EnvelopeCopy, DestinationBecomesEqualWithItsOwnKeys) {
    ScopedEnvelope source({{0, 1, 0.5, 0.25, envelopeShapeTcb, 40},
                           {2, 5, 0, 0, envelopeShapeStepped},
                           {3, -2, 0, 0, envelopeShapeLinear}},
                          envelopeBehaviorRepeat, envelopeBehaviorLinear);
    source.record().envWord3 = 77;
    ScopedEnvelope destination({{9, 9}});
    envelopeService().copy(source.get(), destination.get());
    EXPECT_EQ(envelopeBytes(destination.get()), envelopeBytes(source.get()));
    EXPECT_EQ(destination.record().envWord3, 77);
    const auto from = chainOf(source.get()), to = chainOf(destination.get());
    ASSERT_EQ(to.size(), 3u);
    // Equal contents with different addresses: shared records would be freed by both envelopes.
    for (std::size_t i = 0; i < to.size(); ++i)
        EXPECT_NE(from[i], to[i]);

    const std::vector<uint8_t> copied = envelopeBytes(destination.get());
    // release hands the envelope over, so the wrapper does not destroy it a second time. The copy
    // must keep working without its source.
    envelopeService().destroy(source.release());
    EXPECT_EQ(envelopeBytes(destination.get()), copied);
    // The span from 0 to 2 ends in a stepped key and so holds 1; the next one is linear, and
    // halfway from 5 to -2 is 1.5.
    EXPECT_EQ(valueAt(destination.get(), 1.5), 1.0);
    EXPECT_EQ(valueAt(destination.get(), 2.5), 1.5);
}

TEST(EnvelopeCopy, ChangingEitherSideLeavesTheOtherAlone) {
    ScopedEnvelope source({{0, 0}, {1, 10}});
    ScopedEnvelope destination;
    envelopeService().copy(source.get(), destination.get());
    tintaro::test::testHost().envelopes.addKey(destination.get(), {0.5, 100});
    tintaro::test::testHost().envelopes.addKey(source.get(), {2, 20});
    expectConsistent(source.get(), 3);
    expectConsistent(destination.get(), 3);
    // The key of value 100 at 0.5 went only to the destination, so the source still gives 5. The
    // destination lacks the key at 2 and holds its last value, 10.
    EXPECT_EQ(valueAt(source.get(), 0.5), 5.0);
    EXPECT_EQ(valueAt(destination.get(), 2), 10.0);
}

TEST(EnvelopeCopy, OntoItselfOrAnEmptySourceIsSound) {
    ScopedEnvelope envelope({{0, 0}, {1, 10}});
    const std::vector<uint8_t> before = envelopeBytes(envelope.get());
    // A copy that cleared the destination before reading the source would lose the keys here.
    envelopeService().copy(envelope.get(), envelope.get());
    EXPECT_EQ(envelopeBytes(envelope.get()), before);
    ScopedEnvelope empty;
    // Copying from an envelope without keys must remove the two keys already there, not leave them
    // in place.
    envelopeService().copy(empty.get(), envelope.get());
    expectConsistent(envelope.get(), 0);
    EXPECT_EQ(valueAt(envelope.get(), 0.5), 0.0);
}

} // namespace
