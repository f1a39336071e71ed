/*
 * Checks how output names with a frame number, frame lists and image sizes are read from text. The
 * output patterns run from one table, where an accepted pattern also has to format a given frame.
 * Frame lists are parsed, written back short by framesText and parsed again, so the two functions
 * must agree on one notation. The last test goes through parseRenderOptions, whose default output
 * name depends on whether frames were asked for.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cli/output_pattern.h"
#include "host/cli/render_options.h"

namespace tintaro::host {
namespace {

struct PatternCase {
    const char *text;
    int frame;
    const char *path; // nullptr: refused
};

// The width is a minimum, so frame 123456 passes through %04d uncut, and a name without a field
// stays the same for any frame. A doubled %% gives one percent sign and does not count as the
// field.
const PatternCase patternCases[] = {
    {"out.png", 7, "out.png"},
    {"out_%04d.png", 7, "out_0007.png"},
    {"out_%04d.png", 123456, "out_123456.png"},
    {"out_%d.png", 12, "out_12.png"},
    {"out_%3d.png", 5, "out_  5.png"},
    {"100%%_%d.png", 3, "100%_3.png"},
    {"%s.png", 1, nullptr},
    {"%n%d.png", 1, nullptr},
    {"%d_%d.png", 1, nullptr},
    {"%x.png", 1, nullptr},
    {"out%", 1, nullptr},
    {"%-5d.png", 1, nullptr},
    {"%999d.png", 1, nullptr},
    {"", 1, nullptr},
};

TEST(OutputPattern, FormatsOneFieldAndRefusesEverythingElse) {
    for (const PatternCase &c : patternCases) {
        const auto pattern = parseOutputPattern(c.text);
        if (c.path == nullptr) {
            ASSERT_FALSE(pattern.ok()) << c.text;
            EXPECT_FALSE(pattern.error().message.empty()) << c.text;
        } else {
            ASSERT_TRUE(pattern.ok()) << c.text << ": " << describe(pattern.error());
            EXPECT_EQ(pattern->path(c.frame), c.path) << c.text;
        }
    }
}

TEST(RenderOptions, FrameRangesAndSizes) {
    const struct {
        const char *text;
        // A step counts from the first frame, and the end is included only if a step lands on it:
        // 1-9:3 gives 1, 4, 7, and 7-7:5 gives just 7.
        std::vector<int> frames;
    } lists[] = {
        {"10-19", {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {"4", {4}},
        {"1-9:3", {1, 4, 7}},
        {"10-15:2,1-3", {1, 2, 3, 10, 12, 14}}, // out of order, rendered in order
        {"1-100:50,150", {1, 51, 150}},
        {"7-7:5", {7}},
        {"0-1000000:1000000", {0, 1000000}},
    };
    for (const auto &c : lists) {
        const auto frames = parseFrames(c.text);
        ASSERT_TRUE(frames.ok()) << c.text;
        EXPECT_EQ(*frames, c.frames) << c.text;
    }
    // Frames end at 1000000, a step needs a range before it, and repeats are refused even when a
    // step hides them: 0-10:2 already holds 4.
    for (const char *bad : {"",     "-",        "3-",        "-3",       "5-4",  "1-2-3", "a-b",
                            "+1-2", "99999999", "0-1000001", "1-5:0",    "1-5:", "3:2",   "1,,2",
                            "1,",   ",1",       "1-5,5",     "0-10:2,4", "1 -2", "1-5:-1"})
        EXPECT_FALSE(parseFrames(bad).ok()) << bad;
    // Repeats are caught as they come, not after expanding every item.
    std::string repeated = "0-1000000";
    // With the first, this makes 2,001 ranges of 1,000,001 frames, about 8 GB if expanded into
    // ints.
    for (int i = 0; i < 2000; ++i)
        repeated += ",0-1000000";
    EXPECT_FALSE(parseFrames(repeated).ok());

    // Written back short, and read back the same.
    const struct {
        // Two frames with a gap stay a plain list, while three evenly spaced ones become a stepped
        // range: 1, 3, 5 is written 1-5:2.
        std::vector<int> frames;
        const char *text;
    } texts[] = {
        {{4}, "4"},
        {{1, 2}, "1-2"},
        {{1, 3}, "1,3"},
        {{1, 3, 5, 9}, "1-5:2,9"},
        {{0, 1, 2, 3, 10, 20, 30}, "0-3,10-30:10"},
    };
    for (const auto &c : texts) {
        EXPECT_EQ(framesText(c.frames), c.text);
        const auto back = parseFrames(framesText(c.frames));
        ASSERT_TRUE(back.ok()) << c.text;
        EXPECT_EQ(*back, c.frames) << c.text;
    }

    const auto size = parseImageSize("64x48");
    ASSERT_TRUE(size.ok());
    EXPECT_EQ(size->width, 64);
    EXPECT_EQ(size->height, 48);
    for (const char *bad :
         {"64", "0x48", "64x0", "x48", "64x", "64X48", "16385x1", "-4x4", "4x4x4", "16384x16384"})
        EXPECT_FALSE(parseImageSize(bad).ok()) << bad;
}

TEST(RenderOptions, DefaultsAndRefusals) {
    const std::string_view none[] = {"scene.json"};
    const auto single = parseRenderOptions(none);
    ASSERT_TRUE(single.ok());
    EXPECT_EQ(single->output, "render.png");
    EXPECT_EQ(single->width, 640);
    EXPECT_EQ(single->height, 480);

    const std::string_view frames[] = {"--frames", "0-9"};
    // A sequence needs a numbered name, or each frame would overwrite the one before.
    EXPECT_EQ(parseRenderOptions(frames)->output, "render_%04d.png");

    const std::vector<std::vector<std::string_view>> bad = {
        {"--frames"}, {"--size", "big"}, {"--bogus"}, {"a.json", "b.json"}, {"-o"}};
    for (const auto &args : bad)
        EXPECT_FALSE(parseRenderOptions(args).ok()) << args[0];
}

} // namespace
} // namespace tintaro::host
