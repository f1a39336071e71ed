// CSS gradients: colours, positions, the stop fix-up, hints and the
// interpolation spaces.
#include <cmath>
#include <gtest/gtest.h>

#include "host/gradient/css_color.h"
#include "host/gradient/source.h"
#include "tests/host/gradient/gradient_fixtures.h"

namespace tintaro::host::gradient {
namespace {

// Parses with the default options. A failure is recorded by EXPECT because gtest's ASSERT macros
// return from the function without a value and so cannot stand in one that returns a Source. The
// test then goes on with a default Source, so the checks after the first failure message may fail
// too.
Source read(const std::string &text) {
    Result<Source> source = readCss(text, "test.css");
    EXPECT_TRUE(source.ok()) << text << ": " << (source ? "" : describe(source.error()));
    return source ? std::move(source).value() : Source{};
}

// Compares the four channels separately, so one call reports each channel that is off. A tolerance
// of 0 demands exact equality. Since a failure's line number points in here, the caller's text in
// `what` is what tells which sample or case it was.
void expectColor(const Rgba &c, double r, double g, double b, double a, double tolerance,
                 const std::string &what) {
    EXPECT_NEAR(c.r, r, tolerance) << what;
    EXPECT_NEAR(c.g, g, tolerance) << what;
    EXPECT_NEAR(c.b, b, tolerance) << what;
    EXPECT_NEAR(c.a, a, tolerance) << what;
}

// Expected values are worked from the notation: the last pair of #ff000080 is 0x80, so alpha is
// 128/255; hsl(240deg 100% 25% / 0.5) has its largest channel at twice the lightness, hence blue
// 0.5; 0.5turn is 180 degrees, cyan. CornflowerBlue also holds names to being matched without
// regard to case.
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
        // The ASSERT below must come before `color` is dereferenced, as an empty optional has no
        // value to read.
        const std::optional<CssColor> color = parseCssColor(c.text, why);
        ASSERT_TRUE(color) << c.text << ": " << why;
        expectColor(color->rgba, c.expected.r, c.expected.g, c.expected.b, c.expected.a, 1e-9,
                    c.text);
    }
    // Each text breaks one thing: the digit count, the hex digits, the number of arguments, a
    // non-number, an unknown name, a missing bracket, a space color() does not take. `why` is
    // fresh for each case, so a reason found in it was written by this very call.
    for (const char *bad : {"#12", "#ggg", "rgb(1,2)", "rgb(1,2,x)", "nosuchcolour", "rgb(1,2,3",
                            "color(lab 1 2 3)"}) {
        std::string why;
        EXPECT_FALSE(parseCssColor(bad, why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

// The ends default to 0 and 1 and a stop between them to the middle, 0.5, which a double holds
// exactly, so the positions can be compared with ==. The text is a whole declaration, showing that
// the property name and the semicolon are accepted around the gradient.
TEST(Css, StopsWithoutPositionsAreSpreadAndTheEndsFixed) {
    const Source s = read("background: linear-gradient(to right, red, lime, blue);");
    // linearStops is optional: it must be known to be set, and of size 3, before the indexing
    // below.
    ASSERT_TRUE(s.linearStops);
    ASSERT_EQ(s.linearStops->size(), 3u);
    EXPECT_EQ((*s.linearStops)[0].position, 0);
    EXPECT_EQ((*s.linearStops)[1].position, 0.5);
    EXPECT_EQ((*s.linearStops)[2].position, 1);
    expectColor(s.samples[0], 1, 0, 0, 1, 0, "first");
    expectColor(s.samples[255], 0, 0, 1, 1, 0, "last");
}

// Blue's 20 % is raised to red's 40 %, so two colours meet there. Entry e lies at e/255: 100 is at
// 0.392, still red; 103 is at 0.404, already 0.0196 of the way from blue to lime (0.004 of 0.2),
// which is why that check alone has a tolerance of 0.02. Entry 102 is exactly 0.4, on the edge
// itself, and is left out.
TEST(Css, PositionsRaisedToEarlierOnesAndTwoPositionStopsMakeHardEdges) {
    const Source s = read("linear-gradient(90deg, red 40%, blue 20%, lime 60% 80%, white)");
    EXPECT_FALSE(s.linearStops);
    EXPECT_FALSE(s.dropped.empty()); // the hard edge at 40 %
    expectColor(s.samples[100], 1, 0, 0, 1, 0, "red up to 40 %");
    expectColor(s.samples[103], 0, 0, 1, 1, 0.02, "blue just after");
    expectColor(s.samples[180], 0, 1, 0, 1, 0, "lime from 60 % to 80 %");
    expectColor(s.samples[255], 1, 1, 1, 1, 0, "white at the end");
}

// The exponent puts the halfway colour on the hint: for a hint at 0.25 it is log 0.5 / log 0.25 =
// 0.5, a square root. Entry 64 lies at 0.251 and so gives about 0.501. As a curve is not straight
// between stops, linearStops stays empty and `dropped` has to mention it.
TEST(Css, AColourHintBendsTheSegmentByGimpsCurvedBlend) {
    const Source s = read("linear-gradient(black, 25%, white)");
    const double t = 64 / 255.0;
    EXPECT_NEAR(s.samples[64].r, std::pow(t, std::log(0.5) / std::log(0.25)), 1e-9);
    EXPECT_FALSE(s.linearStops);
    EXPECT_FALSE(s.dropped.empty());
}

// From 29 to 264 degrees is 235 upwards or 125 downwards. Shorter therefore equals decreasing, its
// middle near 326 degrees, and longer equals increasing, its middle near 146.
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
    // With no `in` clause the interpolation is in gamma-encoded sRGB. Entry 128 lies at 128/255,
    // not at 0.5, so both expectations use that fraction.
    const Source srgb = read("linear-gradient(black, white)");
    EXPECT_NEAR(toOklab(oklab.samples[128]).l, 128 / 255.0, 1e-6);
    EXPECT_NEAR(srgb.samples[128].r, 128 / 255.0, 1e-12);
}

// At t = 128/255 premultiplied red and alpha are both 1 - t, and dividing one by the other gives
// back 1. Without premultiplying, red would have fallen to about 0.5.
TEST(Css, TransparencyIsInterpolatedPremultiplied) {
    // Towards transparent black the colour stays red: premultiplied, not greyed.
    const Source s = read("linear-gradient(red, transparent)");
    expectColor(s.samples[128], 1, 0, 0, 1 - 128 / 255.0, 1e-9, "middle");
    EXPECT_FALSE(s.linearStops);
}

// The middle stop is placed before the cut, halfway between 0 and 140 %, at 70 %. The line's end
// is then 0.3/0.7 of the way from the second colour to the third: green is 101 + 130 * 0.4286,
// about 156.7 of 255.
TEST(Css, StopsBeyondTheEndsAreCutOff) {
    const Source s = read("linear-gradient(to right, #450357 0%, #326591, #fee700 140%)");
    EXPECT_FALSE(s.linearStops);
    ASSERT_EQ(s.dropped.size(), 1u);
    EXPECT_NE(s.dropped[0].find("beyond"), std::string::npos);
    EXPECT_NEAR(s.samples[255].g, (0x65 + (0xe7 - 0x65) * (0.3 / 0.7)) / 255.0, 1e-9);
}

// Shape and centre leave no trace in the stops; only the function's name is kept, as the source's
// name.
TEST(Css, RadialGradientsGiveTheirRay) {
    const Source s = read("radial-gradient(circle at center, #000 0%, #fff 100%)");
    EXPECT_EQ(s.name, "radial-gradient");
    ASSERT_TRUE(s.linearStops);
    EXPECT_EQ(s.linearStops->size(), 2u);
}

TEST(CssColor, CssColor4sSpacesKeepOutOfGamutValues) {
    const struct {
        const char *text;
        std::array<double, 3> linear; // linear-light sRGB
        // 1e-3 where the expected figures are themselves rounded, to 8-bit levels or four
        // decimals; 1e-12 where they follow directly from the text.
        double tolerance;
    } cases[] = {
        // CSS Color 4's own example: lab(29.2345% 39.3825 20.0664) is #7d2329.
        {"lab(29.2345% 39.3825 20.0664)",
         {srgbToLinear(125 / 255.0), srgbToLinear(35 / 255.0), srgbToLinear(41 / 255.0)},
         1e-3},
        {"lch(29.2345% 44.2 27)",
         {srgbToLinear(125 / 255.0), srgbToLinear(35 / 255.0), srgbToLinear(41 / 255.0)},
         1e-3},
        {"color(srgb-linear 0.5 0.25 1)", {0.5, 0.25, 1}, 1e-12},
        {"color(srgb 100% 0% 50%)", {1, 0, srgbToLinear(0.5)}, 1e-12},
        // display-p3's red lies outside sRGB: negative green and blue.
        {"color(display-p3 1 0 0)", {1.2249, -0.0421, -0.0196}, 1e-3},
        {"color(xyz-d65 0.95047 1 1.08883)", {1, 1, 1}, 1e-3},
        {"oklch(0.6 0.2 250)", {-0.0291, 0.2195, 0.8768}, 1e-3},
        {"hwb(120 0% 50%)", {0, srgbToLinear(0.5), 0}, 1e-12},
    };
    for (const auto &c : cases) {
        std::string why;
        const std::optional<CssColor> color = parseCssColor(c.text, why);
        ASSERT_TRUE(color) << c.text << ": " << why;
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(color->linear[k], c.linear[k], c.tolerance) << c.text << " " << k;
        // Binds only the case whose text starts with "lab": it must not be marked legacy. For the
        // other texts the condition is false already.
        EXPECT_FALSE(color->legacy && std::string(c.text).starts_with("lab")) << c.text;
        // Brought into the gamut for a single colour: each channel clipped.
        EXPECT_GE(color->rgba.g, 0) << c.text;
        // The display-p3 red puts both bounds to use: its linear red of 1.2249 must come down to 1
        // and its green of -0.0421 up to 0, while `linear` above keeps them as they were.
        EXPECT_LE(color->rgba.r, 1) << c.text;
    }
}

// Both forms go through the same reader, so this shows that they agree, not that either is right;
// the other tests fix the plain form. Worked cases: red 20 %, lime, blue 60 % puts lime at 40 %,
// the middle of the period, hence 50 %; 0.25turn is 25 %; 1in is 96px, half of a 192px line.
TEST(Css, RepeatingConicAndLengthFormsReadAsTheirEquivalents) {
    const struct {
        const char *form, *equivalent;
        // Left empty, no line length is passed on, so those forms have to be readable without one.
        std::optional<double> length;
    } cases[] = {
        // A repeating gradient over one period, its first stop to its last.
        {"repeating-linear-gradient(45deg, red 0px, blue 20px)", "linear-gradient(red, blue)", {}},
        {"repeating-linear-gradient(red 20%, lime, blue 60%)",
         "linear-gradient(red, lime, blue)",
         {}},
        {"repeating-radial-gradient(circle, red 5mm, blue 10mm)", "linear-gradient(red, blue)", {}},
        // A vendor prefix, and a comment, change nothing.
        {"background: -webkit-linear-gradient(/* old */ red, blue)",
         "linear-gradient(red, blue)",
         {}},
        // A conic gradient along its angle, a turn being the whole line.
        {"conic-gradient(from 90deg at 50% 50%, red 0deg, blue 0.25turn, red 50%)",
         "linear-gradient(red 0%, blue 25%, red 50%)",
         {}},
        // Lengths placed on a line of the given length.
        {"linear-gradient(red 20px, blue 80px)", "linear-gradient(red 20%, blue 80%)", 100.0},
        {"radial-gradient(red 0, 1in, blue 192px)", "linear-gradient(red 0%, 50%, blue)", 192.0},
    };
    for (const auto &c : cases) {
        ReadOptions options;
        options.length = c.length;
        // Called directly, since read() takes no options.
        const Result<Source> form = readCss(c.form, "form.css", options);
        ASSERT_TRUE(form.ok()) << c.form << ": " << describe(form.error());
        const Source equivalent = read(c.equivalent);
        for (int e = 0; e < tableSize; ++e)
            expectColor(form->samples[e], equivalent.samples[e].r, equivalent.samples[e].g,
                        equivalent.samples[e].b, equivalent.samples[e].a, 1e-9,
                        std::string(c.form) + " at " + std::to_string(e));
    }
}

// Columns count from 1 and point at the offending token: in "linear-gradient(red 10px, blue)" the
// bracket is column 16 and 10px starts at 21. An unclosed gradient is reported at its opening
// bracket, and a repeating one that spans nothing at its last position. A text with no gradient at
// all has no place, hence the empty string.
TEST(Css, BrokenGradientsAreRefusedWithTheirPlace) {
    const std::vector<test::Broken> cases = {
        {"color: red;", "", "no linear-gradient"},
        {"linear-gradient(red, blue", "line 1, column 16", "not closed"},
        {"linear-gradient(red)", "line 1", "two colour stops"},
        {"linear-gradient(red,\n  10px blue)", "line 2, column 3", "not a colour"},
        {"linear-gradient(red 10px, blue)", "line 1, column 21", "--length L"},
        {"radial-gradient(red 1em, blue)", "line 1, column 21", "in em depends on the page"},
        {"linear-gradient(red calc(10% + 5px), blue)", "line 1, column 21", "calc()"},
        {"conic-gradient(red 10px, blue)", "line 1, column 20", "angles or percentages"},
        {"repeating-linear-gradient(red 10%, blue 10%)", "line 1, column 41", "span nothing"},
        {"repeating-linear-gradient(red 0px, blue)", "line 1, column 31", "last stop a length"},
        // Numbers that overflow once scaled or converted are refused with their place.
        {"linear-gradient(oklab(1e308 0 0), blue)", "line 1, column 17", "out of range"},
        {"linear-gradient(red, oklch(0.5 1e308 30))", "line 1, column 22", "out of range"},
        {"linear-gradient(red, color(srgb 1e300 0 0))", "line 1, column 22", "out of range"},
        {"linear-gradient(red 1e308%, blue)", "line 1, column 21", "out of range"},
        {"linear-gradient(red, blue -1e308%)", "line 1, column 27", "out of range"},
        {"linear-gradient(red, 30%, 40%, blue)", "line 1, column 27", "colour hint"},
        {"linear-gradient(in cmyk, red, blue)", "line 1, column 20", "colour space"},
        {"linear-gradient(red 1% 2% 3%, blue)", "line 1, column 27", "two positions"},
        {"linear-gradient(" + std::string(300, '(') + ")", "line 1", "nested deeper"},
    };
    // The lambda narrows readCss to text and file name, leaving its options at their defaults; so
    // no length is given, and the pixel stops in the table are refused for lack of one.
    test::expectRefusals([](std::string_view t, const std::string &f) { return readCss(t, f); },
                         cases, "bad.css");
}

} // namespace
} // namespace tintaro::host::gradient
