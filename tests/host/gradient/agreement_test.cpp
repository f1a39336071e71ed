// Each reader against its format's defining program: fixtures whose expected
// samples (t = e/255) are written from the format's own rule, as GMT, GIMP,
// Chromium and PNG viewers draw them, not from this reader.
#include <gtest/gtest.h>

#include "host/gradient/source.h"
#include "tests/host/gradient/gradient_fixtures.h"

namespace tintaro::host::gradient {
namespace {

// Rounding of the reference programs' 8-bit output is below this.
constexpr double agreed = 0.005;

TEST(Agreement, EachFormatAsItsOwnProgramDrawsIt) {
    const struct {
        const char *input, *expected, *why;
    } cases[] = {
        // GMT 6: "HSV" only says how colours are written, each slice is interpolated in RGB;
        // "hsv" and "+HSV" interpolate h, s and v as plain numbers.
        {"hsv_upper.cpt", "hsv_upper.rule.csv", "COLOR_MODEL = HSV interpolates in RGB"},
        {"hsv_lower.cpt", "hsv_lower.rule.csv", "COLOR_MODEL = hsv interpolates in HSV"},
        {"hsv_plus.cpt", "hsv_plus.rule.csv", "COLOR_MODEL = +HSV interpolates in HSV"},
        // GIMP: a curved segment with its middle at its left end is its right colour
        // throughout, at its right end its left colour.
        {"curved_left_mid.ggr", "curved_left_mid.rule.csv", "curved, middle at the left end"},
        {"curved_left_mid_13.ggr", "curved_left_mid_13.rule.csv", "the same in 13-number lines"},
        {"curved_right_mid.ggr", "curved_right_mid.rule.csv", "curved, middle at the right end"},
        // CSS: colours interpolated as given, out of gamut too; only the result is clipped,
        // channel by channel, as Chromium does (not by CSS Color 4's chroma reduction).
        {"c2a_oklch_oog.css", "c2a_oklch_oog.rule.csv", "out-of-gamut oklch() in oklch"},
        {"c2b_oklab_oog.css", "c2b_oklab_oog.rule.csv", "out-of-gamut oklch() in oklab"},
        {"c2c_srgb_oog.css", "c2c_srgb_oog.rule.csv", "out-of-range color(srgb) in srgb"},
        // CSS comments are whitespace.
        {"c7a_comment_before_rule.css", "c7a_comment_before_rule.rule.csv",
         "a commented-out gradient before the rule"},
        {"c7b_comment_in_stop.css", "c7b_comment_in_stop.rule.csv", "a comment inside a stop"},
        // SVG: drawn across the object's box, the gradient's vector mapped by its units and
        // gradientTransform, beyond its ends the spread (pad, reflect, repeat).
        {"c4a_reflect.svg", "c4a_reflect.rule.csv", "x1 0.25, x2 0.75, reflect"},
        {"c4b_repeat.svg", "c4b_repeat.rule.csv", "x1 0.25, x2 0.75, repeat"},
        {"c4c_pad.svg", "c4c_pad.rule.csv", "x1 0.25, x2 0.75, pad"},
        {"c4d_transform.svg", "c4d_transform.rule.csv", "gradientTransform"},
        {"c4e_userspace_repeat.svg", "c4e_userspace_repeat.rule.csv",
         "userSpaceOnUse across the rect, repeat"},
        // A 16-bit PNG without a colour chunk is sRGB-encoded like an 8-bit one.
        {"strip16.png", "strip16.rule.csv", "16-bit PNG without a colour-space chunk"},
    };
    for (const auto &c : cases) {
        const std::string input = std::string("agreement/") + c.input;
        const std::vector<uint8_t> bytes = test::fixtureBytes(input);
        const Result<Source> s = readGradient(bytes, formatOfPath(input), input, {});
        ASSERT_TRUE(s.ok()) << c.why << ": " << describe(s.error());
        const test::Agreement a =
            test::agreement(s->samples, test::samplesCsv(std::string("agreement/") + c.expected));
        EXPECT_LE(a.color, agreed) << c.why << ", worst at entry " << a.worstEntry;
        EXPECT_LE(a.alpha, 0.5 / 255) << c.why;
    }
}

TEST(Agreement, TheIssuesFiguresAtTheirEntries) {
    // The entries the defining programs were seen to draw, in whole levels.
    const auto level = [](const std::string &input, int e) {
        const std::vector<uint8_t> bytes = test::fixtureBytes("agreement/" + input);
        const Result<Source> s = readGradient(bytes, formatOfPath(input), input, {});
        EXPECT_TRUE(s.ok()) << input;
        const Rgba c = s ? s->samples[e] : Rgba{};
        return std::array<int, 3>{toByte(c.r), toByte(c.g), toByte(c.b)};
    };
    EXPECT_EQ(level("hsv_upper.cpt", 64), (std::array<int, 3>{127, 128, 0})); // GMT
    EXPECT_EQ(level("hsv_lower.cpt", 64), (std::array<int, 3>{254, 255, 0}));
    EXPECT_EQ(level("curved_left_mid.ggr", 0), (std::array<int, 3>{0, 0, 0}));      // GIMP
    EXPECT_EQ(level("curved_left_mid_13.ggr", 128), (std::array<int, 3>{0, 0, 0})); // GIMP
    EXPECT_EQ(level("strip16.png", 128), (std::array<int, 3>{128, 128, 128}));      // a viewer
    EXPECT_EQ(level("c7a_comment_before_rule.css", 0), (std::array<int, 3>{0, 255, 0}));
}

TEST(Agreement, GmtRefusesGapsAndOverlapsBetweenSlices) {
    // GMT's words: "has a gap of size 10 between slices 0 and 1".
    for (const auto &[input, words] :
         {std::pair{"gap.cpt", "a gap of size 10 between slices 0 and 1"},
          std::pair{"overlap.cpt", "an overlap of size 10 between slices 0 and 1"}}) {
        const std::string path = std::string("agreement/") + input;
        const std::vector<uint8_t> bytes = test::fixtureBytes(path);
        const Result<Source> s = readGradient(bytes, "cpt", path, {});
        ASSERT_FALSE(s.ok()) << input;
        EXPECT_NE(s.error().message.find(words), std::string::npos) << s.error().message;
        EXPECT_EQ(s.error().place, "line 2, column 1");
    }
}

} // namespace
} // namespace tintaro::host::gradient
