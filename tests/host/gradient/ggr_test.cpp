// GIMP gradients: the file forms GIMP writes, its blend and colouring rules,
// the endpoint types, and the loader's refusals.
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>

#include "host/gradient/source.h"
#include "tests/host/gradient/gradient_fixtures.h"

namespace tintaro::host::gradient {
namespace {

// A refusal fails the test with the reader's message but can't end it, as gtest's ASSERT macros
// need a void function. The caller then gets an empty Source, so its own checks run on default
// values.
Source read(const std::string &text, const ReadOptions &options = {}) {
    Result<Source> source = readGgr(text, "test.ggr", options);
    EXPECT_TRUE(source.ok()) << (source ? "" : describe(source.error()));
    return source ? std::move(source).value() : Source{};
}

// One black-to-white segment with the given middle, blend and colouring.
std::string segment(double middle, int blend, int coloring = 0, const char *colors = nullptr) {
    // The colors text holds eight numbers, left r g b a and then right r g b a; without it the
    // segment runs from opaque black to opaque white. snprintf cuts a longer line off at the
    // buffer's size, so keep the text short.
    char line[256];
    std::snprintf(line, sizeof line,
                  "GIMP Gradient\nName: one\n1\n0.000000 %.6f 1.000000 %s %d %d 0 0\n", middle,
                  colors ? colors : "0 0 0 1 1 1 1 1", blend, coloring);
    return line;
}

// As GIMP 2.10 saves a gradient made in its editor.
constexpr const char *gimpFile = "GIMP Gradient\n"
                                 "Name: Sunrise\n"
                                 "2\n"
                                 "0.000000 0.250000 0.500000 0.100000 0.000000 0.300000 1.000000 "
                                 "1.000000 0.400000 0.000000 1.000000 0 0 0 0\n"
                                 "0.500000 0.750000 1.000000 1.000000 0.400000 0.000000 1.000000 "
                                 "1.000000 1.000000 0.600000 0.500000 0 0 0 0\n";

// Both segments have their middle halfway with blend and colouring 0, so plain stops describe them
// exactly. They share the stop at 0.5, which makes three stops from two segments, and nothing is
// reported as dropped.
TEST(Ggr, GimpsUsualFileIsReadAsItsStops) {
    const Source s = read(gimpFile);
    EXPECT_EQ(s.name, "Sunrise");
    ASSERT_TRUE(s.linearStops);
    ASSERT_EQ(s.linearStops->size(), 3u);
    EXPECT_EQ((*s.linearStops)[1].position, 0.5);
    EXPECT_NEAR(s.samples[0].r, 0.1, 1e-12);
    EXPECT_NEAR(s.samples[255].a, 0.5, 1e-12);
    // Entry 64 is at 0.251, about halfway through a segment 0.5 wide, so green is 0.4 * 0.502 =
    // 0.201.
    EXPECT_NEAR(s.samples[64].g, 0.4 * (64 / 255.0) / 0.5, 1e-9); // straight in the first segment
    EXPECT_TRUE(s.dropped.empty());
}

TEST(Ggr, EachBlendFollowsGimpsFormula) {
    const double t = 64 / 255.0; // entry 64, in a segment with its middle at 0.25
    const double m = 0.25;
    // t is 0.25098, just past the middle, so the second branch applies: 0.5 + 0.5 * 0.00098 / 0.75
    // = 0.50065. Blends 2 to 4 bend this value, while blend 1 raises t itself to a power, here
    // 0.5, and blend 5 has already jumped to 1.
    const double lin = t <= m ? 0.5 * t / m : 0.5 + 0.5 * (t - m) / (1 - m);
    const struct {
        int blend;
        double expected;
    } cases[] = {
        {0, lin},
        {1, std::pow(t, std::log(0.5) / std::log(m))},
        {2, (std::sin(-M_PI / 2 + M_PI * lin) + 1) / 2},
        {3, std::sqrt(1 - (lin - 1) * (lin - 1))},
        {4, 1 - std::sqrt(1 - lin * lin)},
        {5, t >= m ? 1.0 : 0.0},
    };
    for (const auto &c : cases) {
        const Source s = read(segment(m, c.blend));
        EXPECT_NEAR(s.samples[64].r, c.expected, 1e-9) << "blend " << c.blend;
        // Even blend 0 gives no linear stops here, because a middle at 0.25 puts a bend inside the
        // segment.
        EXPECT_FALSE(s.linearStops) << "blend " << c.blend;
        EXPECT_FALSE(s.dropped.empty()) << "blend " << c.blend;
    }
}

// Blend 1 divides by log(middle), and log(1) is 0, so the plain formula has no finite exponent
// here. The range checks also catch a NaN, since every comparison with one is false.
TEST(Ggr, ACurveWithItsMiddleAtAnEndStaysFinite) {
    const Source s = read(segment(1, 1, 2));
    for (const Rgba &c : s.samples)
        EXPECT_TRUE(c.r >= 0 && c.r <= 1 && c.g >= 0 && c.g <= 1 && c.b >= 0 && c.b <= 1);
    EXPECT_EQ(s.samples[128].r, 0); // the whole change happens at the right end
}

TEST(Ggr, HsvColouringGoesRoundTheHueCircleEitherWay) {
    const char *redToBlue = "1 0 0 1 0 0 1 1";
    // Red has hue 0 and blue 240 degrees. Colouring 1 rises through 120, green, at the halfway
    // point; colouring 2 falls from 360 through 300, magenta. Entry 128 sits at 0.502, slightly
    // past halfway, hence bounds instead of exact values.
    const Source ccw = read(segment(0.5, 0, 1, redToBlue)); // through green
    const Source cw = read(segment(0.5, 0, 2, redToBlue));  // through magenta
    const Rgba &g = ccw.samples[128], &m = cw.samples[128];
    EXPECT_GT(g.g, 0.9);
    EXPECT_LT(g.r + g.b, 0.2);
    EXPECT_GT(m.r, 0.9);
    EXPECT_GT(m.b, 0.9);
    EXPECT_LT(m.g, 0.05);
}

TEST(Ggr, ForegroundAndBackgroundEndpointsTakeTheGivenColours) {
    ReadOptions options;
    options.foreground = {1, 0, 0, 1};
    options.background = {0, 0, 1, 1};
    // Each pair is the left and the right endpoint type. Types 1 and 3 give the foreground and
    // background opaque, 2 and 4 the same colours at alpha 0.
    const std::string endpoints[][2] = {{"1", "3"}, {"2", "4"}};
    for (const auto &pair : endpoints) {
        // The segment's own colours are black and white, so the red and blue expected below can
        // only come from the options.
        const std::string text = "GIMP Gradient\nName: fg\n1\n0 0.5 1 0 0 0 1 1 1 1 1 0 0 " +
                                 pair[0] + " " + pair[1] + "\n";
        const Source s = read(text, options);
        const double alpha = pair[0] == "2" ? 0 : 1;
        EXPECT_EQ(s.samples[0].r, 1);
        EXPECT_EQ(s.samples[0].a, alpha);
        EXPECT_EQ(s.samples[255].b, 1);
        EXPECT_EQ(s.samples[255].a, alpha);
    }
    const Source plain = read("GIMP Gradient\nName: fg\n1\n0 0.5 1 0 0 0 1 1 1 1 1 0 0 1 3\n");
    EXPECT_EQ(plain.samples[0].r, 0); // black foreground by default
    EXPECT_EQ(plain.samples[255].r, 1);
}

// The thirteen numbers are three positions, eight colour values, blend and colouring; without
// endpoint types the segment's own colours are used. Entry 51 is at 51/255 = 0.2.
TEST(Ggr, OldFilesHaveNoNameAndThirteenNumbers) {
    const Source s = read("GIMP Gradient\n1\n0 0.5 1 0 0 0 1 1 1 1 1 0 0\n");
    EXPECT_TRUE(s.name.empty());
    ASSERT_TRUE(s.linearStops);
    EXPECT_NEAR(s.samples[51].r, 0.2, 1e-12);
}

TEST(Ggr, NumbersAreReadTheSameInAnyLocale) {
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the pointer refers to.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    const Source s = read(gimpFile);
    // The locale belongs to the whole process, so it is restored before the check. The skip above
    // needs no restore, since a failed setlocale changes nothing.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_NEAR(s.samples[0].r, 0.1, 1e-12);
}

TEST(Ggr, BrokenFilesAreRefusedWithTheirPlace) {
    const std::vector<test::Broken> cases = {
        {"GIMP Palette\n", "line 1, column 1", "not a GIMP gradient"},
        {"GIMP Gradient\nName: x\n", "line 3", "segment count"},
        {"GIMP Gradient\nName: x\nmany\n", "line 3, column 1", "segment count"},
        {"GIMP Gradient\nName: x\n2\n0 0.25 0.5 0 0 0 1 1 1 1 1 0 0 0 0\n", "line 5",
         "ends after 1 of 2"},
        {"GIMP Gradient\nName: x\n2\n0 0.2 0.4 0 0 0 1 1 1 1 1 0 0 0 0\n"
         "0.5 0.7 1 0 0 0 1 1 1 1 1 0 0 0 0\n",
         "line 5, column 1", "segments do not span 0..1"},
        {"GIMP Gradient\nName: x\n1\n0 0.5 0.9 0 0 0 1 1 1 1 1 0 0 0 0\n", "line 4",
         "segments do not span 0..1"},
        {"GIMP Gradient\nName: x\n1\n0 0.5 1 0 0 0 1 1 1 1 1 0 0 0\n", "line 4", "14 numbers"},
        {"GIMP Gradient\nName: x\n1\n0 0.5 1 0 0,5 0 1 1 1 1 1 0 0 0 0\n", "line 4, column 11",
         "'0,5' is not a number"},
        {"GIMP Gradient\nName: x\n1\n0 0.5 1 0 0 0 1 1 1 1 1 9 0 0 0\n", "line 4, column 25",
         "unknown blend type"},
        {"GIMP Gradient\nName: x\n1\n0 0.5 1 0 0 0 1 1 1 1 1 0 7 0 0\n", "line 4, column 27",
         "unknown colouring"},
        {"GIMP Gradient\nName: x\n1\n0 0.5 1 0 0 0 1 1 1 2 1 0 0 0 0\n", "line 4, column 21",
         "outside 0..1"},
        {"GIMP Gradient\nName: x\n1\n0 1.5 1 0 0 0 1 1 1 1 1 0 0 0 0\n", "line 4", "middle"},
        {"GIMP Gradient\nName: x\n99999\n", "line 3", "more than 4096 segments"},
        {"GIMP Gradient\nName: x\n1\n0 0.5 1 0 0 0 1 1 1 1 1 0 0 0 0\njunk\n", "line 5",
         "text after"},
    };
    test::expectRefusals(
        [](std::string_view text, const std::string &file) { return readGgr(text, file, {}); },
        cases, "bad.ggr");
}

} // namespace
} // namespace tintaro::host::gradient
