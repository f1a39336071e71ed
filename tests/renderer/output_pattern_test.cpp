/*
 * Checks how the renderer's command line is read: output names with a frame number, frame ranges,
 * image sizes and the options as a whole. Accepted text is compared by its parsed values, refused
 * text by the failed result. The tests hand in literal text and share no state.
 */
#include <gtest/gtest.h>

#include "host/renderer/output_pattern.h"
#include "host/renderer/render_options.h"

namespace tintaro::host {
namespace {

struct PatternCase {
    const char *text;
    int frame;
    const char *path; // nullptr: refused
};

// A name without a field is accepted and gives the same path for any frame. The width is a
// minimum, so %04d pads 7 to 0007 but prints 123456 in full, and %% becomes a single percent sign.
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
        // A fresh string for each case, so a message from an earlier refusal cannot pass for this
        // one's.
        std::string error;
        const auto pattern = parseOutputPattern(c.text, error);
        if (c.path == nullptr) {
            EXPECT_FALSE(pattern.has_value()) << c.text;
            EXPECT_FALSE(error.empty()) << c.text;
        } else {
            // The next line dereferences the pattern, so a failure has to end the test here.
            ASSERT_TRUE(pattern.has_value()) << c.text << ": " << error;
            EXPECT_EQ(pattern->path(c.frame), c.path) << c.text;
        }
    }
}

TEST(RenderOptions, FrameRangesAndSizes) {
    // Starting at -1, which no accepted range here gives, shows whether both ends were written. A
    // single number sets both.
    int a = -1, b = -1;
    EXPECT_TRUE(parseFrameRange("10-19", a, b));
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 19);
    EXPECT_TRUE(parseFrameRange("4", a, b));
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 4);
    for (const char *bad :
         {"", "-", "3-", "-3", "5-4", "1-2-3", "a-b", "+1-2", "99999999", "0-1000001"})
        EXPECT_FALSE(parseFrameRange(bad, a, b)) << bad;

    int w = 0, h = 0;
    EXPECT_TRUE(parseImageSize("64x48", w, h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    for (const char *bad :
         {"64", "0x48", "64x0", "x48", "64x", "64X48", "16385x1", "-4x4", "4x4x4", "16384x16384"})
        EXPECT_FALSE(parseImageSize(bad, w, h)) << bad;
}

TEST(RenderOptions, DefaultsAndRefusals) {
    std::string error;
    const std::string_view none[] = {"scene.json"};
    const auto single = parseRenderOptions(none, error);
    ASSERT_TRUE(single.has_value());
    EXPECT_EQ(single->output, "render.png");
    EXPECT_EQ(single->width, 640);
    EXPECT_EQ(single->height, 480);

    // A frame range changes the default name to one with a number field, which gives each frame
    // its own file.
    const std::string_view frames[] = {"--frames", "0-9"};
    EXPECT_EQ(parseRenderOptions(frames, error)->output, "render_%04d.png");

    // In turn: an option without its value, an unreadable size, an unknown option, a second scene,
    // and again a missing value.
    const std::vector<std::vector<std::string_view>> bad = {
        {"--frames"}, {"--size", "big"}, {"--bogus"}, {"a.json", "b.json"}, {"-o"}};
    for (const auto &args : bad)
        EXPECT_FALSE(parseRenderOptions(args, error).has_value()) << args[0];
}

} // namespace
} // namespace tintaro::host
