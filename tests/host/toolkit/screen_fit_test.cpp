#include "host/toolkit/screen_fit.h"

#include <gtest/gtest.h>

namespace tintaro::host::toolkit {
namespace {

TEST(ScreenFit, TwiceOnlyWhereTheWholeWindowFitsAndAlwaysOnTheWorkArea) {
    struct Case {
        ScreenArea work;
        int width, height, asked;
        Placement want;
    };
    const Case cases[] = {
        // The panel with its preview pane (976x504): 1x on a 1920x1080 screen,
        // where 2x (1952 wide) would start at x = -16.
        {{0, 0, 1920, 1080}, 976, 504, 0, {1, 472, 288}},
        {{0, 0, 3840, 2160}, 976, 504, 0, {2, 944, 576}},
        // The panel alone fits 1920x1080 twice as large.
        {{0, 0, 1920, 1080}, 640, 504, 0, {2, 320, 36}},
        // A work area that a dock or a bar makes smaller, and offset.
        {{0, 40, 1920, 1000}, 640, 504, 0, {1, 640, 288}},
        {{1920, 24, 1920, 1056}, 976, 504, 0, {1, 2392, 300}},
        // Asked for: kept, even where it does not fit; then from the top left.
        {{0, 0, 1920, 1080}, 976, 504, 2, {2, 0, 36}},
        {{0, 0, 3840, 2160}, 976, 504, 1, {1, 1432, 828}},
        // Larger than the screen at 1x: its top left corner stays on it.
        {{0, 0, 800, 600}, 976, 504, 0, {1, 0, 48}},
    };
    for (const Case &c : cases) {
        const Placement got = placeOnScreen(c.work, c.width, c.height, c.asked);
        EXPECT_EQ(got.scale, c.want.scale) << c.width << "x" << c.height << " on " << c.work.width;
        EXPECT_EQ(got.x, c.want.x) << c.width << "x" << c.height << " on " << c.work.width;
        EXPECT_EQ(got.y, c.want.y) << c.width << "x" << c.height << " on " << c.work.width;
    }
}

} // namespace
} // namespace tintaro::host::toolkit
