// The studio's frame cache: a frame rendered is kept until an edit starts a
// new generation, and a frame finished for an old generation never shows.
#include "host/studio/frame_cache.h"

#include <gtest/gtest.h>

namespace tintaro::host::studio {
namespace {

Image picture(uint8_t value) {
    Image image;
    image.width = 1;
    image.height = 1;
    image.rgb = {value, value, value};
    return image;
}

TEST(FrameCache, KeepsFramesUntilInvalidated) {
    FrameCache cache(10, 14);
    const uint64_t generation = cache.generation();
    EXPECT_TRUE(cache.store(generation, 10, picture(1)));
    EXPECT_TRUE(cache.store(generation, 12, picture(2)));
    ASSERT_NE(cache.find(12), nullptr);
    EXPECT_EQ(cache.find(12)->rgb[0], 2);
    EXPECT_EQ(cache.find(11), nullptr);
    EXPECT_EQ(cache.count(), 2);

    // A picture the window still holds stays valid after the edit drops it.
    const std::shared_ptr<const Image> shown = cache.find(10);
    cache.invalidate();
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.find(10), nullptr);
    EXPECT_EQ(shown->rgb[0], 1);
}

TEST(FrameCache, RefusesFramesOfAnOldSceneAndOutsideTheRange) {
    FrameCache cache(0, 3);
    const uint64_t old = cache.generation();
    const uint64_t now = cache.invalidate();
    EXPECT_NE(old, now);
    EXPECT_FALSE(cache.store(old, 1, picture(9))); // rendered before the edit
    EXPECT_EQ(cache.find(1), nullptr);
    EXPECT_FALSE(cache.store(now, 4, picture(9)));
    EXPECT_FALSE(cache.store(now, -1, picture(9)));
    EXPECT_TRUE(cache.store(now, 3, picture(9)));
    EXPECT_EQ(cache.count(), 1);
}

TEST(FrameCache, NextMissingLooksOnFromTheFrameShownAndWraps) {
    FrameCache cache(5, 8);
    const uint64_t generation = cache.generation();
    EXPECT_EQ(cache.nextMissing(7), 7);
    cache.store(generation, 7, picture(0));
    cache.store(generation, 8, picture(0));
    EXPECT_EQ(cache.nextMissing(7), 5); // past the last frame, on from the first
    EXPECT_EQ(cache.nextMissing(6), 6);
    EXPECT_EQ(cache.nextMissing(100), 5); // a frame outside the range starts at the first
    cache.store(generation, 5, picture(0));
    cache.store(generation, 6, picture(0));
    EXPECT_EQ(cache.nextMissing(5), std::nullopt);
    cache.invalidate();
    EXPECT_EQ(cache.nextMissing(8), 8);
}

TEST(FrameCache, MissingNearestTakesTheNearestFirstAheadBeforeBehind) {
    FrameCache cache(0, 6);
    const uint64_t generation = cache.generation();
    cache.store(generation, 4, picture(0));
    const struct {
        int from;
        std::vector<int> order;
    } cases[] = {
        {3, {3, 2, 5, 1, 6, 0}},  {0, {0, 1, 2, 3, 5, 6}}, {6, {6, 5, 3, 2, 1, 0}},
        {-4, {0, 1, 2, 3, 5, 6}}, // outside the range: from its nearest end
        {40, {6, 5, 3, 2, 1, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cache.missingNearest(c.from), c.order) << "from " << c.from;
    for (int frame = 0; frame <= 6; ++frame)
        cache.store(generation, frame, picture(0));
    EXPECT_TRUE(cache.missingNearest(3).empty());
}

} // namespace
} // namespace tintaro::host::studio
