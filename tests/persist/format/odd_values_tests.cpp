// Values no panel writes go through both codecs untouched: decoding keeps
// them and encoding gives back the very bytes.
#include <gtest/gtest.h>

#include "base/fault.h"
#include "persist/format/block_format.h"
#include "persist/format/preset_format.h"
#include "tests/persist/format/sample_settings.h"

namespace tintaro {
namespace {

TEST(OddValues, BothCodecsGiveBackTheBytesTheyRead) {
    for (const test::OddValues &c : test::oddValueCases()) {
        SCOPED_TRACE(c.what);
        const SettingsData settings = test::oddSettings(c, {0, 18});

        const std::vector<uint8_t> preset = format::encodePreset(settings);
        SettingsData fromPreset;
        base::Fault error;
        ASSERT_TRUE(format::decodePreset(preset, fromPreset, error)) << error.reason;
        EXPECT_EQ(format::encodePreset(fromPreset), preset);

        const std::vector<uint8_t> block = format::encodeBlockSettings(settings);
        format::SpanSource source(block);
        SettingsData fromBlock;
        format::BlockLayout layout{};
        ASSERT_TRUE(format::decodeBlockSettings(source, fromBlock, layout, error)) << error.reason;
        EXPECT_EQ(format::encodeBlockSettings(fromBlock), block);
    }
}

} // namespace
} // namespace tintaro
