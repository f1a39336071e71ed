// The data block through the real tintaro.p, as a host drives it.
#include <cmath>

#include <gtest/gtest.h>

#include "core/settings_model.h"
#include "host/services/host_services.h"
#include "host/services/registry.h"
#include "persist/format/block_format.h"
#include "tests/persist/faulty_envelopes.h"
#include "tests/persist/format/sample_settings.h"
#include "tests/support/envelopes.h"
#include "tests/support/test_server.h"

namespace tintaro {
namespace {

// Envelopes in slots 2 and 18 (the morph envelope), as the host's service saves them.
class LoadedModuleBlock : public ::testing::Test {
  protected:
    // Runs even when a test stops at a failed ASSERT, so the replaced envelope handler of one test
    // does not reach the next.
    void TearDown() override { test::restoreShaderServer(); }

    std::vector<uint8_t> blockOf(SettingsData settings) const {
        // The slot gets an EnvelopeData without keys; the envelope's contents go to encodeBlock
        // separately, as the bytes gathered below.
        settings.envelopes[2] = EnvelopeData{};
        settings.envelopes[18] = EnvelopeData{};
        std::array<std::vector<uint8_t>, envelopeSlotCount> envelopeBytes;
        envelopeBytes[2] = test::envelopeBytes(opacity_.get());
        envelopeBytes[18] = test::envelopeBytes(morph_.get());
        return format::encodeBlock(settings, envelopeBytes);
    }

    // Rises from 20 at time 0 to 80 at time 2, while the morph envelope has a single key, 3 at
    // time 1.
    test::ScopedEnvelope opacity_{{{.time = 0, .value = 20}, {.time = 2, .value = 80}}};
    test::ScopedEnvelope morph_{{{.time = 1, .value = 3}}, envelopeBehaviorRepeat};
};

// Loads block into a new instance, which must take all of it and save it unchanged.
void expectSavedAsLoaded(const std::vector<uint8_t> &block) {
    test::Instance instance;
    // Comparing the count with the block's size catches a load that succeeds but stops early, and
    // the save then has to reproduce the same bytes.
    std::size_t consumed = 0;
    EXPECT_EQ(test::loadInstance(instance.get(), block, &consumed), 0);
    EXPECT_EQ(consumed, block.size());
    EXPECT_EQ(test::saveInstance(instance.get()), block);
}

TEST_F(LoadedModuleBlock, BlocksOfTheFormatLibraryLoadAndSaveUnchanged) {
    // The temporary instance lives to the end of the full expression, so the pointer from get() is
    // still valid while it is saved.
    EXPECT_EQ(test::saveInstance(test::Instance().get()).size(), format::minimalBlockBytes);
    expectSavedAsLoaded(blockOf(test::sampleSettings(3, {})));
}

// Comparing bytes instead of numbers also catches changes that == would miss, such as a zero that
// loses its sign.
TEST_F(LoadedModuleBlock, OddValuesComeBackByteForByte) {
    for (const test::OddValues &c : test::oddValueCases()) {
        SCOPED_TRACE(c.what);
        expectSavedAsLoaded(blockOf(test::oddSettings(c, {})));
    }
}

TEST_F(LoadedModuleBlock, AHostWhoseLoadAnswersOneGetsTheWholeBlock) {
    // The order matters: the handler is replaced first, then the server is entered again with that
    // registry, and the instance is made last.
    test::testHost().registry.serve(GLOBAL_ENVELOPE_HANDLER, &test::envelopesAnsweringOne());
    ShaderOps scratch{};
    ASSERT_EQ(test::enterShaderServer(1, host::enterWith(test::testHost()), &scratch), serverOk);
    const std::vector<uint8_t> block = blockOf(test::sampleSettings(2, {}));
    test::Instance instance;
    std::size_t consumed = 0;
    EXPECT_EQ(test::loadInstance(instance.get(), block, &consumed), 0);
    EXPECT_EQ(consumed, block.size());
    ShaderInstance &record = test::recordOf(instance.get());
    EXPECT_EQ(record.settings.morphKeyCount, 2);
    // These two are ASSERTs because the loop below reads values through both pointers.
    ASSERT_NE(envelopeOf(record.settings, groupTextureOpacity, 2).envelope, nullptr);
    ASSERT_NE(record.settings.envelopes[morphSlot].envelope, nullptr);
    // For the opacity keys at 0 and 2 these times fall before, between (twice) and after; for the
    // single morph key at 1, two fall before it and two after.
    for (double time : {-1.0, 0.5, 1.5, 3.0}) {
        EXPECT_EQ(test::valueAt(envelopeOf(record.settings, groupTextureOpacity, 2).envelope, time),
                  test::valueAt(opacity_.get(), time));
        EXPECT_EQ(test::valueAt(record.settings.envelopes[morphSlot].envelope, time),
                  test::valueAt(morph_.get(), time));
    }
    EXPECT_EQ(test::saveInstance(instance.get()), block);
}

// Rendering takes every stored value as it comes: nothing faults (the
// sanitizer builds watch) and no channel turns into something other than a number.
TEST_F(LoadedModuleBlock, OddValuesRenderToNumbers) {
    // Takes the last entry of the list, so this test depends on the order of oddValueCases.
    const test::OddValues &all = test::oddValueCases().back();
    SettingsData settings = test::oddSettings(all, {});
    settings.linkRole = roleMaster; // so that the instance computes its own source values
    test::Instance instance;
    const std::vector<uint8_t> block = blockOf(settings);
    ASSERT_EQ(test::loadInstance(instance.get(), block), 0);
    // The calls follow one sequence: init, flags, then a frameUpdate for each time before the
    // samples of that time, and cleanup at the end.
    EXPECT_EQ(test::ops().init(instance.get()), 0);
    test::ops().flags(instance.get());
    for (double time : {0.0, 0.7, 2.5}) {
        EXPECT_EQ(test::ops().frameUpdate(instance.get(), 0, time), 0);
        for (double cosine : {1.0, 0.5, 0.0, -0.25}) {
            for (double value : {0.0, 0.3, 1.0}) {
                // Built afresh for each call, because evaluate writes its results into the same
                // record. With value 0.3 the colour starts as (0.3, 0.7, 0.5).
                ShadingRecord sample{
                    {value, 1 - value, 0.5}, value, value, value, value, value, cosine};
                test::ops().evaluate(instance.get(), &sample);
                const double outputs[] = {sample.color[0],     sample.color[1],    sample.color[2],
                                          sample.luminosity,   sample.diffuse,     sample.specular,
                                          sample.reflectivity, sample.transparency};
                for (double output : outputs)
                    EXPECT_TRUE(std::isfinite(output)) << time << " " << cosine << " " << value;
            }
        }
    }
    test::ops().cleanup(instance.get());
}

} // namespace
} // namespace tintaro
