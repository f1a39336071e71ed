// The data block through the real tintaro.p, as a host drives it.
#include <gtest/gtest.h>

#include "core/settings_model.h"
#include "persist/format/block_format.h"
#include "tests/persist/format/sample_settings.h"
#include "tests/support/envelopes.h"
#include "tests/support/test_server.h"

namespace tintaro {
namespace {

TEST(LoadedModuleBlock, BlocksOfTheFormatLibraryLoadAndSaveUnchanged) {
    EXPECT_EQ(test::saveInstance(test::Instance().get()).size(), format::minimalBlockBytes);

    test::ScopedEnvelope opacity({{.time = 0, .value = 20}, {.time = 2, .value = 80}});
    test::ScopedEnvelope morph({{.time = 1, .value = 3}}, envelopeBehaviorRepeat);
    SettingsData settings = testing::sampleSettings(3, {});
    settings.envelopes[2] = EnvelopeData{};
    settings.envelopes[18] = EnvelopeData{};
    std::array<std::vector<uint8_t>, envelopeSlotCount> envelopeBytes;
    envelopeBytes[2] = test::envelopeBytes(opacity.get());
    envelopeBytes[18] = test::envelopeBytes(morph.get());
    const std::vector<uint8_t> block = format::encodeBlock(settings, envelopeBytes);

    test::Instance instance;
    std::size_t consumed = 0;
    EXPECT_EQ(test::loadInstance(instance.get(), block, &consumed), 0);
    EXPECT_EQ(consumed, block.size());
    EXPECT_EQ(test::saveInstance(instance.get()), block);
}

} // namespace
} // namespace tintaro
