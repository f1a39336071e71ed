// The studio's frame cache: a frame rendered is kept until an edit starts a
// new generation, and a frame finished for an old generation never shows.
#include "host/studio/frame_cache.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <vector>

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

    // Within a budget: only the frames it keeps around the slider.
    FrameCache kept(0, 99, 3, 12);
    kept.focus(50);
    EXPECT_EQ(kept.missingNearest(50), (std::vector<int>{50, 51, 49, 52}));
    EXPECT_EQ(kept.missingNearest(0), (std::vector<int>{49, 50, 51, 52}));
}

// Frames of 3 bytes each, 12 bytes of budget: four frames of the range 0..99.
TEST(FrameCache, HoldsNoMoreThanItsBudgetAndKeepsTheFramesNearTheSlider) {
    FrameCache cache(0, 99, 3, 12);
    EXPECT_EQ(cache.capacity(), 4);
    const uint64_t generation = cache.generation();
    cache.focus(50);
    // The background render asks only for frames it may keep, then idles.
    std::vector<int> rendered;
    while (const std::optional<int> next = cache.nextMissing(50)) {
        ASSERT_TRUE(cache.store(generation, *next, picture(0)));
        rendered.push_back(*next);
        ASSERT_LE(rendered.size(), 4U);
    }
    EXPECT_EQ(rendered, (std::vector<int>{50, 51, 52, 49})); // more ahead, where playing goes
    EXPECT_EQ(cache.dropped(), 0);

    // The slider moves on: the frames now farthest go, and are counted.
    cache.focus(52);
    EXPECT_EQ(cache.find(49), nullptr);
    EXPECT_EQ(cache.find(50), nullptr);
    EXPECT_NE(cache.find(51), nullptr);
    EXPECT_EQ(cache.dropped(), 2);
    EXPECT_EQ(cache.nextMissing(52), 53);
    // A frame finished after the slider left it is not kept.
    cache.focus(90);
    EXPECT_FALSE(cache.store(generation, 53, picture(0)));
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.dropped(), 5); // 51 and 52, then 53
}

TEST(FrameCache, CapacityByBudget) {
    struct Case {
        std::size_t frameBytes, budget;
        int capacity;
    } cases[] = {
        {0, 0, 10},    // no limit
        {3, 1000, 10}, // everything fits
        {3, 11, 3},
        {3, 2, 1}, // refused before, at open; never none
        {3, static_cast<std::size_t>(-1), 10},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FrameCache(0, 9, c.frameBytes, c.budget).capacity(), c.capacity)
            << c.frameBytes << " bytes a frame, " << c.budget << " in all";
}

} // namespace
} // namespace tintaro::host::studio
