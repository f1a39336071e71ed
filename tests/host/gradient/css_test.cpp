// CSS gradients: colours, positions, the stop fix-up, hints and the
// interpolation spaces.
#include <cmath>
#include <gtest/gtest.h>

#include "host/gradient/css_color.h"
#include "host/gradient/source.h"
#include "tests/host/gradient/gradient_fixtures.h"

namespace tintaro::host::gradient {
namespace {

Source read(const std::string &text) {
    Result<Source> source = readCss(text, "test.css");
    EXPECT_TRUE(source.ok()) << text << ": " << (source ? "" : describe(source.error()));
    return source ? std::move(source).value() : Source{};
}

void expectColor(const Rgba &c, double r, double g, double b, double a, double tolerance,
                 const std::string &what) {
    EXPECT_NEAR(c.r, r, tolerance) << what;
    EXPECT_NEAR(c.g, g, tolerance) << what;
    EXPECT_NEAR(c.b, b, tolerance) << what;
    EXPECT_NEAR(c.a, a, tolerance) << what;
}

TEST(CssColor, TheColourSyntaxes) {
    const struct {
        const char *text;
        Rgba expected;
    } cases[] = {
        {"#f00", {1, 0, 0, 1}},
        {"#ff000080", {1, 0, 0, 128 / 255.0}},
        {"#00FF00", {0, 1, 0, 1}},
        {"rgb(255, 0, 0)", {1, 0, 0, 1}},
        {"rgba(0,0,255,0.5)", {0, 0, 1, 0.5}},
        {"rgb(0 128 255 / 25%)", {0, 128 / 255.0, 1, 0.25}},
        {"rgb(100%, 50%, 0%)", {1, 0.5, 0, 1}},
        {"hsl(120, 100%, 50%)", {0, 1, 0, 1}},
        {"hsl(240deg 100% 25% / 0.5)", {0, 0, 0.5, 0.5}},
        {"hsla(0.5turn, 100%, 50%, 1)", {0, 1, 1, 1}},
        {"rebeccapurple", {0x66 / 255.0, 0x33 / 255.0, 0x99 / 255.0, 1}},
        {"CornflowerBlue", {0x64 / 255.0, 0x95 / 255.0, 0xed / 255.0, 1}},
        {"transparent", {0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        std::string why;
        const std::optional<CssColor> color = parseCssColor(c.text, why);
        ASSERT_TRUE(color) << c.text << ": " << why;
        expectColor(color->rgba, c.expected.r, c.expected.g, c.expected.b, c.expected.a, 1e-9,
                    c.text);
    }
    for (const char *bad :
         {"#12", "#ggg", "rgb(1,2)", "rgb(1,2,x)", "nosuchcolour", "rgb(1,2,3", "color(lab 1 2 3)"}) {
        std::string why;
        EXPECT_FALSE(parseCssColor(bad, why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

TEST(Css, StopsWithoutPositionsAreSpreadAndTheEndsFixed) {
    const Source s = read("background: linear-gradient(to right, red, lime, blue);");
    ASSERT_TRUE(s.linearStops);
    ASSERT_EQ(s.linearStops->size(), 3u);
    EXPECT_EQ((*s.linearStops)[0].position, 0);
    EXPECT_EQ((*s.linearStops)[1].position, 0.5);
    EXPECT_EQ((*s.linearStops)[2].position, 1);
    expectColor(s.samples[0], 1, 0, 0, 1, 0, "first");
    expectColor(s.samples[255], 0, 0, 1, 1, 0, "last");
}

TEST(Css, PositionsRaisedToEarlierOnesAndTwoPositionStopsMakeHardEdges) {
    const Source s = read("linear-gradient(90deg, red 40%, blue 20%, lime 60% 80%, white)");
    EXPECT_FALSE(s.linearStops);
    EXPECT_FALSE(s.dropped.empty()); // the hard edge at 40 %
    expectColor(s.samples[100], 1, 0, 0, 1, 0, "red up to 40 %");
    expectColor(s.samples[103], 0, 0, 1, 1, 0.02, "blue just after");
    expectColor(s.samples[180], 0, 1, 0, 1, 0, "lime from 60 % to 80 %");
    expectColor(s.samples[255], 1, 1, 1, 1, 0, "white at the end");
}

TEST(Css, AColourHintBendsTheSegmentByGimpsCurvedBlend) {
    const Source s = read("linear-gradient(black, 25%, white)");
    const double t = 64 / 255.0;
    EXPECT_NEAR(s.samples[64].r, std::pow(t, std::log(0.5) / std::log(0.25)), 1e-9);
    EXPECT_FALSE(s.linearStops);
    EXPECT_FALSE(s.dropped.empty());
}

TEST(Css, InterpolationSpacesAndHueMethods) {
    // Red to blue in OKLCh: shorter goes through magenta, longer through green.
    const Source shorter = read("linear-gradient(in oklch, red, blue)");
    const Source longer = read("linear-gradient(in oklch longer hue, red, blue)");
    const Source increasing = read("linear-gradient(in oklch increasing hue, red, blue)");
    const Source decreasing = read("linear-gradient(in oklch decreasing hue, red, blue)");
    EXPECT_GT(shorter.samples[128].b, 0.5);
    EXPECT_GT(shorter.samples[128].r, 0.5);
    EXPECT_GT(longer.samples[128].g, 0.4);
    EXPECT_LT(longer.samples[128].b + longer.samples[128].r, longer.samples[128].g * 2);
    // red's hue is about 29 degrees, blue's about 264: increasing is the long way here.
    EXPECT_NEAR(increasing.samples[128].g, longer.samples[128].g, 1e-9);
    EXPECT_NEAR(decreasing.samples[128].b, shorter.samples[128].b, 1e-9);
    EXPECT_FALSE(shorter.linearStops);
    // OKLab's midpoint of black and white is L = 0.5, sRGB's is 0.5 in gamma.
    const Source oklab = read("linear-gradient(in oklab, black, white)");
    const Source srgb = read("linear-gradient(black, white)");
    EXPECT_NEAR(toOklab(oklab.samples[128]).l, 128 / 255.0, 1e-6);
    EXPECT_NEAR(srgb.samples[128].r, 128 / 255.0, 1e-12);
}

TEST(Css, TransparencyIsInterpolatedPremultiplied) {
    // Towards transparent black the colour stays red: premultiplied, not greyed.
    const Source s = read("linear-gradient(red, transparent)");
    expectColor(s.samples[128], 1, 0, 0, 1 - 128 / 255.0, 1e-9, "middle");
    EXPECT_FALSE(s.linearStops);
}

TEST(Css, StopsBeyondTheEndsAreCutOff) {
    const Source s = read("linear-gradient(to right, #450357 0%, #326591, #fee700 140%)");
    EXPECT_FALSE(s.linearStops);
    ASSERT_EQ(s.dropped.size(), 1u);
    EXPECT_NE(s.dropped[0].find("beyond"), std::string::npos);
    EXPECT_NEAR(s.samples[255].g, (0x65 + (0xe7 - 0x65) * (0.3 / 0.7)) / 255.0, 1e-9);
}

TEST(Css, RadialGradientsGiveTheirRay) {
    const Source s = read("radial-gradient(circle at center, #000 0%, #fff 100%)");
    EXPECT_EQ(s.name, "radial-gradient");
    ASSERT_TRUE(s.linearStops);
    EXPECT_EQ(s.linearStops->size(), 2u);
}

TEST(Css, BrokenGradientsAreRefusedWithTheirPlace) {
    const std::vector<test::Broken> cases = {
        {"color: red;", "", "no linear-gradient"},
        {"linear-gradient(red, blue", "line 1, column 16", "not closed"},
        {"linear-gradient(red)", "line 1", "two colour stops"},
        {"linear-gradient(red,\n  10px blue)", "line 2, column 3", "not a colour"},
        {"linear-gradient(red 10px, blue)", "line 1, column 21", "percent, not lengths"},
        {"linear-gradient(red, 30%, 40%, blue)", "line 1, column 27", "colour hint"},
        {"linear-gradient(in lab, red, blue)", "line 1, column 20", "colour space"},
        {"linear-gradient(red 1% 2% 3%, blue)", "line 1, column 27", "two positions"},
        {"linear-gradient(" + std::string(300, '(') + ")", "line 1", "nested deeper"},
    };
    test::expectRefusals([](std::string_view t, const std::string &f) { return readCss(t, f); },
                         cases, "bad.css");
}

} // namespace
} // namespace tintaro::host::gradient
