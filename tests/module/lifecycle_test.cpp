// init's shared block, copy and destroy of the real module's instances.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/services/envelope_service.h"
#include "host/services/host_services.h"
#include "host/services/registry.h"
#include "host/services/render_memory.h"
#include "module/instance.h"
#include "tests/support/envelopes.h"
#include "tests/support/test_server.h"

namespace {

using namespace tintaro;
using test::chainOf;
using test::envelopeBytes;
using test::Instance;
using test::ops;
using test::recordOf;
using test::ScopedEnvelope;

// Render memory that forwards to the stand-in's and counts the calls, or
// yields no block at all.
struct CountingMemory {
    // The service table holds plain function pointers with no context argument, so the hooks can
    // reach their counters only through statics. These live for the whole test program, which is
    // why the fixture resets them before each test.
    static inline int finds = 0, creates = 0;
    static inline bool yieldsNothing = false;
    static void *find(const char *name) {
        ++finds;
        return yieldsNothing ? nullptr : host::renderMemoryService().find(name);
    }
    static void *create(const char *name, int32_t bytes) {
        ++creates;
        return yieldsNothing ? nullptr : host::renderMemoryService().create(name, bytes);
    }
    // Filled by position: the last two entries are find and create. The four before them are null,
    // so nothing that calls one of those may run while this table is being served.
    static constexpr RenderMemoryService table = {nullptr, nullptr, nullptr, nullptr, find, create};
};

class Init : public ::testing::Test {
  protected:
    void SetUp() override {
        // A block created by an earlier test would be found by the first init, which would then
        // create none and upset the counts. Hence the memory is emptied before each test and again
        // after it.
        tintaro::test::testHost().memory.clear();
        CountingMemory::finds = CountingMemory::creates = 0;
        CountingMemory::yieldsNothing = false;
        // Has to come before the entry below, because the module takes its services from the
        // registry when it is entered. Swapped in afterwards, the table would go unused and both
        // counters would stay at 0.
        tintaro::test::testHost().registry.serve(GLOBAL_RENDER_MEMORY, &CountingMemory::table);
        ShaderOps scratch{};
        ASSERT_EQ(test::enterShaderServer(1, tintaro::host::enterWith(tintaro::test::testHost()),
                                          &scratch),
                  serverOk);
    }
    void TearDown() override {
        // The module's services outlast a test, so the counting table must not be left in place
        // for the tests that follow.
        test::restoreShaderServer();
        tintaro::test::testHost().memory.clear();
    }
};

TEST_F(Init, OnlyTheFirstInitCreatesTheSharedBlock) {
    Instance first, second;
    // The first init looks for the block, finds none and creates it, which makes one find and one
    // create.
    EXPECT_EQ(ops().init(first.get()), 0);
    EXPECT_EQ(CountingMemory::creates, 1);
    ASSERT_NE(recordOf(first.get()).render.sharedBlock, nullptr);
    EXPECT_EQ(host::renderMemoryService().find("Tintaro"),
              recordOf(first.get()).render.sharedBlock);
    // The values are shared by instances, so a fresh block has to start out as zeros.
    for (int32_t value : recordOf(first.get()).render.sharedBlock->values)
        EXPECT_EQ(value, 0);

    // The second init finds the block of the first: finds goes from 1 to 2 while creates stays at
    // 1, and both records end up with the same address.
    EXPECT_EQ(ops().init(second.get()), 0);
    EXPECT_EQ(CountingMemory::creates, 1);
    EXPECT_EQ(CountingMemory::finds, 2);
    EXPECT_EQ(recordOf(second.get()).render.sharedBlock, recordOf(first.get()).render.sharedBlock);
}

// A host that yields no block is no error for init: it still returns 0, and the record's pointer
// stays null, which any user of the block has to allow for.
TEST_F(Init, WithoutABlockFromTheHostSucceedsAndKeepsNone) {
    CountingMemory::yieldsNothing = true;
    Instance instance;
    EXPECT_EQ(ops().init(instance.get()), 0);
    EXPECT_EQ(recordOf(instance.get()).render.sharedBlock, nullptr);
    ops().cleanup(nullptr);
}

// A source instance unlike a new one: three keys, settings changed, two envelopes.
class Copy : public ::testing::Test {
  protected:
    void SetUp() override {
        ShaderInstance &self = recordOf(source.get());
        self.settings.linkRole = roleSlave;
        self.settings.compositeMode[2] = modeHue;
        self.settings.edgeThreshold[4] = 0.25;
        self.settings.disabled = 1;
        // Only the address matters here. The copy is expected to carry over this pointer as it is,
        // not to duplicate the block behind it.
        self.render.sharedBlock = reinterpret_cast<SharedSourceBlock *>(&sharedStandIn);
        self.settings.morphKeyCount = 3;
        // Starts at 1 because a new instance already owns key 0, which serves as the pattern. Key
        // 1 gets 10 at positions[1][1] and key 2 gets 20 at positions[2][2], so keys copied in the
        // wrong order would show.
        for (int k = 1; k < 3; ++k) {
            self.settings.morphKeys[k] = new MorphKey(*self.settings.morphKeys[0]);
            self.settings.morphKeys[k]->positions[k][k] = static_cast<uint8_t>(10 * k);
        }
        // release() hands the envelope over to the instance, which from then on has to destroy it.
        // Without it the ScopedEnvelope temporary would end its life still owning what the slot
        // points to.
        envelopeOf(self.settings, groupTextureOpacity, 1).envelope =
            ScopedEnvelope({{0, 10}, {1, 90}}).release();
        self.settings.envelopes[morphSlot].envelope =
            ScopedEnvelope({{0, 0}, {2, 2}, {4, 1}}, envelopeBehaviorRepeat).release();

        // The destination is not empty either: it has two keys and an envelope in a slot that the
        // source leaves empty. The copy therefore has to release what it overwrites and also clear
        // a slot for which it has nothing to put in.
        ShaderInstance &other = recordOf(destination.get());
        other.settings.morphKeys[1] = new MorphKey{};
        other.settings.morphKeyCount = 2;
        envelopeOf(other.settings, groupEdgeOpacity, 0).envelope =
            ScopedEnvelope({{0, 1}}).release();
    }

    // Everything about holder that the copy must reproduce, by value.
    struct Contents {
        std::vector<uint8_t> settings; // version .. dynamicMorph
        std::vector<MorphKey> keys;
        std::vector<std::vector<uint8_t>> envelopes; // saved bytes; empty: no envelope
        uint8_t disabled;
        SharedSourceBlock *sharedBlock;
    };
    static Contents contentsOf(void *holder) {
        const ShaderInstance &self = recordOf(holder);
        Contents c;
        const SavedFields &fields = self.settings;
        // Fields are appended one at a time, so that padding between them and the pointers to keys
        // and envelopes stay out of the comparison. Those pointers must differ between two equal
        // instances.
        const auto append = [&c](const auto &field) {
            const auto *begin = reinterpret_cast<const uint8_t *>(&field);
            c.settings.insert(c.settings.end(), begin, begin + sizeof field);
        };
        append(fields.version), append(fields.linkRole), append(fields.sourceChannel);
        append(fields.compositeMode), append(fields.textureOpacity), append(fields.edgeInvert);
        append(fields.edgeOpacity), append(fields.edgeThreshold), append(fields.blendedKey);
        append(fields.dynamicMorph);
        for (int k = 0; k < self.settings.morphKeyCount; ++k)
            c.keys.push_back(*self.settings.morphKeys[k]);
        for (int e = 0; e < envelopeSlotCount; ++e) {
            void *envelope = self.settings.envelopes[e].envelope;
            c.envelopes.push_back(envelope ? envelopeBytes(envelope) : std::vector<uint8_t>());
        }
        c.disabled = self.settings.disabled;
        c.sharedBlock = self.render.sharedBlock;
        return c;
    }
    static void expectEqual(const Contents &a, const Contents &b) {
        EXPECT_EQ(a.settings, b.settings);
        // The sizes are settled first because the loop indexes both lists. A failing ASSERT leaves
        // only this helper; the calling test goes on.
        ASSERT_EQ(a.keys.size(), b.keys.size());
        for (std::size_t k = 0; k < a.keys.size(); ++k)
            EXPECT_EQ(std::memcmp(&a.keys[k], &b.keys[k], sizeof(MorphKey)), 0) << k;
        EXPECT_EQ(a.envelopes, b.envelopes);
        EXPECT_EQ(a.disabled, b.disabled);
        EXPECT_EQ(a.sharedBlock, b.sharedBlock);
    }
    // No key or envelope of one instance is held by the other.
    static void expectNothingShared(void *a, void *b) {
        const ShaderInstance &x = recordOf(a), &y = recordOf(b);
        // Compares every pair and not just equal indices, so a key shared under another index is
        // caught too.
        for (int i = 0; i < x.settings.morphKeyCount; ++i)
            for (int j = 0; j < y.settings.morphKeyCount; ++j)
                EXPECT_NE(x.settings.morphKeys[i], y.settings.morphKeys[j]);
        // Empty slots are skipped, since null on both sides is no sharing.
        for (int e = 0; e < envelopeSlotCount; ++e)
            if (x.settings.envelopes[e].envelope != nullptr) {
                EXPECT_NE(x.settings.envelopes[e].envelope, y.settings.envelopes[e].envelope);
            }
    }

    int32_t sharedStandIn[6] = {};
    // Members are initialised in the order of declaration, so this has to stand above the
    // instances to be read before they exist. The tests count relative to it, and envelopes alive
    // elsewhere do not matter.
    std::size_t liveAtStart = tintaro::test::testHost().envelopes.liveCount();
    Instance source, destination;
};

TEST_F(Copy, DestinationEqualsTheSourceAndReleasesWhatItHeld) {
    // Two envelopes of the source and one of the destination.
    EXPECT_EQ(tintaro::test::testHost().envelopes.liveCount(), liveAtStart + 3);
    EXPECT_EQ(ops().copy(source.get(), destination.get()), 0);
    expectEqual(contentsOf(destination.get()), contentsOf(source.get()));
    expectNothingShared(source.get(), destination.get());
    // The destination gave up its one envelope and gained copies of the source's two: 3 - 1 + 2 =
    // 4. A leaked old envelope would make it 5.
    EXPECT_EQ(tintaro::test::testHost().envelopes.liveCount(), liveAtStart + 4);
    EXPECT_EQ(envelopeOf(recordOf(destination.get()).settings, groupEdgeOpacity, 0).envelope,
              nullptr);
}

TEST_F(Copy, DestroyingTheSourceLeavesTheDestinationWhole) {
    ASSERT_EQ(ops().copy(source.get(), destination.get()), 0);
    // Taken by value before the destroy, because the source cannot be read afterwards.
    const Contents expected = contentsOf(source.get());
    // release() ends the holder's ownership; otherwise its destructor would destroy the instance a
    // second time.
    ops().destroy(source.release());
    expectEqual(contentsOf(destination.get()), expected);
    EXPECT_EQ(tintaro::test::testHost().envelopes.liveCount(), liveAtStart + 2);
    void *morph = recordOf(destination.get()).settings.envelopes[morphSlot].envelope;
    // The copied curve is still evaluated from its own keys: the key at time 2 holds 2. At -2 the
    // repeat, with its period of 4, leads back to time 2 and the same value.
    EXPECT_EQ(test::valueAt(morph, 2), 2.0);
    EXPECT_EQ(test::valueAt(morph, -2), 2.0); // repeats before the first key
    EXPECT_EQ(chainOf(morph).size(), 3u);
    EXPECT_FALSE(test::saveInstance(destination.get()).empty());
}

TEST_F(Copy, DestroyingTheDestinationLeavesTheSourceWhole) {
    ASSERT_EQ(ops().copy(source.get(), destination.get()), 0);
    const Contents expected = contentsOf(source.get());
    ops().destroy(destination.release());
    expectEqual(contentsOf(source.get()), expected);
    EXPECT_EQ(tintaro::test::testHost().envelopes.liveCount(), liveAtStart + 2);
    recordOf(source.get()).settings.morphKeys[2]->active[0][0] =
        0; // the keys are still the source's to change
}

// A copy that first releases what the destination holds would lose its own source here, so the
// same pointer on both sides has to be handled apart.
TEST_F(Copy, OntoItselfChangesNothing) {
    const Contents before = contentsOf(source.get());
    EXPECT_EQ(ops().copy(source.get(), source.get()), 0);
    expectEqual(contentsOf(source.get()), before);
}

TEST_F(Copy, DestroyReleasesEveryEnvelopeOfTheInstance) {
    // No copy is made in this test, so the two calls have to release exactly the three envelopes
    // from SetUp.
    ops().destroy(source.release());
    ops().destroy(destination.release());
    EXPECT_EQ(tintaro::test::testHost().envelopes.liveCount(), liveAtStart);
}

} // namespace
