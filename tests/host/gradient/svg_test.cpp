// SVG gradients: Inkscape's linked pairs, stop attributes and styles, the
// choice of a gradient, the gradient as drawn across its object's box, and the
// refusals of hostile files.
#include <gtest/gtest.h>

#include <cmath>

#include "host/gradient/source.h"
#include "host/gradient/svg_paint.h"
#include "tests/host/gradient/gradient_fixtures.h"

namespace tintaro::host::gradient {
namespace {

// As Inkscape 1.x saves a rectangle filled with a two-stop gradient: the stops
// in one gradient, the object's own gradient linking to it.
constexpr const char *inkscapeFile = R"svg(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<!-- Created with Inkscape (http://www.inkscape.org/) -->
<svg width="210mm" height="297mm" viewBox="0 0 210 297" version="1.1" id="svg1"
   xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
   xmlns:xlink="http://www.w3.org/1999/xlink"
   xmlns="http://www.w3.org/2000/svg" xmlns:svg="http://www.w3.org/2000/svg">
  <defs id="defs1">
    <linearGradient id="linearGradient1" inkscape:collect="always">
      <stop style="stop-color:#ff6600;stop-opacity:1;" offset="0" id="stop1" />
      <stop style="stop-color:#2200aa;stop-opacity:0.5;" offset="1" id="stop2" />
    </linearGradient>
    <linearGradient inkscape:collect="always" xlink:href="#linearGradient1"
       id="linearGradient2" x1="20" y1="50" x2="180" y2="50" gradientUnits="userSpaceOnUse" />
  </defs>
  <g inkscape:label="Layer 1" inkscape:groupmode="layer" id="layer1">
    <rect style="fill:url(#linearGradient2);stroke:none" id="rect1" width="160" height="40" x="20" y="30" />
  </g>
</svg>
)svg";

Source read(const std::string &text, const std::string &id = "") {
    ReadOptions options;
    options.id = id;
    Result<Source> source = readSvg(text, "test.svg", options);
    EXPECT_TRUE(source.ok()) << (source ? "" : describe(source.error()));
    return source ? std::move(source).value() : Source{};
}

TEST(Svg, InkscapesLinkedPairIsOneGradient) {
    const Source s = read(inkscapeFile);
    EXPECT_EQ(s.name, "linearGradient1"); // the gradient holding the stops
    ASSERT_TRUE(s.linearStops);
    ASSERT_EQ(s.linearStops->size(), 2u);
    EXPECT_DOUBLE_EQ(s.samples[0].r, 1);
    EXPECT_DOUBLE_EQ(s.samples[0].g, 0x66 / 255.0);
    EXPECT_DOUBLE_EQ(s.samples[255].a, 0.5);
}

std::string fixture(const std::string &name) {
    const std::vector<uint8_t> bytes = tintaro::test::fixtureBytes("agreement/" + name);
    return {bytes.begin(), bytes.end()};
}

TEST(Svg, AttributesPercentagesAndStylesOfStops) {
    const Source s = read(R"svg(<svg xmlns="http://www.w3.org/2000/svg"><radialGradient id="r">
      <stop offset="0%" stop-color="red" stop-opacity="0.25"/>
      <stop offset="50%" stop-color="#00f" style="stop-color: rgb(0, 255, 0)"/>
      <stop offset="0.2" stop-color="white"/>
      <stop offset="7" stop-color="black"/>
    </radialGradient></svg>)svg");
    const Rgba &first = s.samples[0];
    EXPECT_EQ(first.r, 1);
    EXPECT_EQ(first.a, 0.25);
    EXPECT_GT(s.samples[120].g, 0.9); // the style wins over the attribute
    EXPECT_LT(s.samples[120].b, 0.01);
    // 0.2 after 50 % is raised to 50 %; 7 is clamped to 1.
    EXPECT_NEAR(s.samples[128].r, 1, 0.01);
    EXPECT_EQ(s.samples[255].r, 0);
    EXPECT_FALSE(s.linearStops);
}

TEST(Svg, StopOpacityMayBeAPercentage) {
    const Source s = read(R"svg(<svg><linearGradient id="g">
      <stop offset="0" stop-color="red" stop-opacity="50%"/>
      <stop offset="1" stop-color="blue" style="stop-opacity: 25%"/>
      </linearGradient></svg>)svg");
    EXPECT_DOUBLE_EQ(s.samples[0].a, 0.5);
    EXPECT_DOUBLE_EQ(s.samples[255].a, 0.25);
}

// The samples of these are held against SVG's rule in the agreement test; here,
// what the report says of each and what the spectrum can take as it is.
TEST(Svg, GeometryIsReadAsDrawnAcrossTheBox) {
    const struct {
        const char *name, *readAs;
    } cases[] = {
        {"c4a_reflect", "drawn across the box, reflect spread"},
        {"c4b_repeat", "drawn across the box, repeat spread"},
        {"c4c_pad", "drawn across the box, pad spread"},
        {"c4d_transform", "drawn across the box, pad spread"},
        {"c4e_userspace_repeat", "drawn across the box of rect, repeat spread"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(fixture(std::string(c.name) + ".svg")).readAs, c.readAs);
    // Padded ends at whole percents: the spectrum can hold the reading as it is.
    const Source pad = read(fixture("c4c_pad.svg"));
    ASSERT_TRUE(pad.linearStops);
    ASSERT_EQ(pad.linearStops->size(), 4u);
    EXPECT_DOUBLE_EQ((*pad.linearStops)[1].position, 0.25);
    EXPECT_DOUBLE_EQ((*pad.linearStops)[2].position, 0.75);
    // A repeat has hard edges where one period meets the next.
    EXPECT_FALSE(read(fixture("c4b_repeat.svg")).linearStops);
}

TEST(Svg, RadialGradientsFromTheFocus) {
    // Across the box through focus and centre, the rule's position at each point.
    svg::Geometry g;
    g.radial = true;
    g.focus = {0.25, 0.5};
    const Samples rule = tintaro::test::samplesCsv("agreement/c4f_radial_focus.rule.csv");
    Samples drawn{};
    for (int e = 0; e < tableSize; ++e) {
        const double t = svg::spreadPosition(*svg::rawPosition(g, {e / 255.0, 0.5}), g.spread);
        drawn[e] = {1 - t, 0, t, 1};
    }
    EXPECT_LE(tintaro::test::agreement(drawn, rule).color, 0.005);
    // The reading goes from the focus through the centre: on this box the rim meets
    // the edge there, so the stops are read as they are.
    const Source whole = read(fixture("c4f_radial_focus.svg"));
    EXPECT_EQ(whole.readAs,
              "drawn along the radius from the focus to the edge of the box, pad spread");
    EXPECT_NEAR(whole.samples[0].r, 1, 1e-9);
    EXPECT_NEAR(whole.samples[255].b, 1, 1e-9);
    // A smaller circle: from the focus at 0.375 the rim is 0.375 away toward the
    // right edge 0.625 away, so the stops end 3/5 of the way and pad after.
    const Source small = read(R"svg(<svg><radialGradient id="g" r="0.25" fx="0.375">
      <stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>
      </radialGradient></svg>)svg");
    for (const int e : {0, 51, 100, 153, 200, 255}) {
        const double t = std::min(1.0, e / 255.0 * 5 / 3);
        EXPECT_NEAR(small.samples[e].r, 1 - t, 1e-9) << e;
        EXPECT_NEAR(small.samples[e].b, t, 1e-9) << e;
    }
}

TEST(Svg, UserSpaceWithoutAnObjectIsReadAlongTheVectorAndSaysSo) {
    const Source s = read(R"svg(<svg><linearGradient id="g" gradientUnits="userSpaceOnUse"
      x1="10" x2="90" spreadMethod="reflect"><stop offset="0" stop-color="red"/>
      <stop offset="1" stop-color="blue"/></linearGradient></svg>)svg");
    EXPECT_EQ(s.readAs, "along its vector (no object found that it paints), reflect spread");
    EXPECT_TRUE(s.linearStops);
    // Drawn on text, whose box is not worked out: the same, naming the element.
    const Source p = read(R"svg(<svg><linearGradient id="g" gradientUnits="userSpaceOnUse"
      x1="10" x2="90"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>
      </linearGradient><text id="t" stroke="url('#g')">Hi</text></svg>)svg");
    EXPECT_EQ(p.readAs, "along its vector (the box of text 't' is not worked out), pad spread");
}

TEST(Svg, TheBoxOfAPathTakesItsCurvesAtTheirExtremes) {
    const struct {
        const char *d;
        svg::Box box;
    } cases[] = {
        {"M10 20 L30 5 h-25 v40 z", {5, 5, 30, 45}},
        {"m10,20 20-15 -25,0Z", {5, 5, 30, 20}}, // relative, implicit linetos
        // A cubic bulging to y = 75 (its top at t = 1/2), and a smooth one mirrored.
        {"M0 0 C0 100 100 100 100 0", {0, 0, 100, 75}},
        {"M0 0 C0 100 100 100 100 0 S200 -100 200 0", {0, -75, 200, 75}},
        {"M0 0 Q50 100 100 0", {0, 0, 100, 50}},
        {"M0 0 Q50 100 100 0 T200 0", {0, -50, 200, 50}},
        // Half circles of radius 50 from (0,50) to (100,50), over the top and under.
        {"M0 50 A50 50 0 0 1 100 50", {0, 0, 100, 50}},
        {"M0 50 A50 50 0 0 0 100 50", {0, 50, 100, 100}},
        {"M0 50a50 50 0 1 0 100 0a50 50 0 1 0 -100 0", {0, 0, 100, 100}},
        // Flags written without separators, as minifiers write them: the large arc
        // from (0,50) to (10,50) round a centre below them.
        {"M0 50a50 50 0 1010 0", {-45, 50, 55, 100 + std::sqrt(2475.0)}},
        // A radius too small for its chord grows to fit it (SVG's rule).
        {"M0 0 A1 1 0 0 1 20 0", {0, -10, 20, 0}},
        {"M0 0 L10 10 X 99 99", {0, 0, 10, 10}},        // broken data: what came before stands
        {"M0.5.5 l.25-1.5e1", {0.5, -14.5, 0.75, 0.5}}, // numbers that end where the next starts
    };
    for (const auto &c : cases) {
        const std::optional<svg::Box> b = svg::pathBox(c.d);
        ASSERT_TRUE(b) << c.d;
        EXPECT_NEAR(b->x0, c.box.x0, 1e-9) << c.d;
        EXPECT_NEAR(b->y0, c.box.y0, 1e-9) << c.d;
        EXPECT_NEAR(b->x1, c.box.x1, 1e-9) << c.d;
        EXPECT_NEAR(b->y1, c.box.y1, 1e-9) << c.d;
    }
    EXPECT_FALSE(svg::pathBox(""));
    EXPECT_FALSE(svg::pathBox("L10 10"));
    // Inkscape's usual case: a path filled with a gradient in its own user space.
    const Source s = read(R"svg(<svg><linearGradient id="g" gradientUnits="userSpaceOnUse"
      x1="0" x2="100" spreadMethod="reflect"><stop offset="0" stop-color="red"/>
      <stop offset="1" stop-color="blue"/></linearGradient>
      <path id="p" d="M-100 0 C-100 50 200 50 200 0 Z" style="fill:url(#g)"/></svg>)svg");
    EXPECT_EQ(s.readAs, "drawn across the box of path 'p', reflect spread");
    EXPECT_NEAR(s.samples[0].b, 1, 1e-9);  // x = -100 reflects to t = 1
    EXPECT_NEAR(s.samples[85].r, 1, 1e-9); // x = 0
}

// As editors write files: namespace prefixes (the SVG one on every element, a
// nonstandard one for xlink), comments, processing instructions, CDATA and
// elements of other namespaces, one of them named like a gradient.
TEST(Svg, NamespacesCommentsAndCdataAsEditorsWriteThem) {
    const Source s = read(R"svg(<?xml version="1.0" encoding="UTF-8"?>
<?xml-stylesheet href="style.css" type="text/css"?>
<!-- Created with Inkscape (http://www.inkscape.org/) -->
<svg:svg xmlns:svg="http://www.w3.org/2000/svg" xmlns:l="http://www.w3.org/1999/xlink"
    xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"
    xmlns:other="urn:example:other" viewBox="0 0 200 50">
  <sodipodi:namedview id="namedview1" pagecolor="#ffffff"/>
  <svg:style><![CDATA[ rect { stroke: <none> } ]]></svg:style>
  <other:linearGradient id="notSvg"><other:stop offset="0"/></other:linearGradient>
  <svg:defs>
    <svg:linearGradient id="stops"><!-- the swatch -->
      <svg:stop offset="0" style="stop-color:#ff0000"/><?keep this?>
      <svg:stop offset="1" style="stop-color:#0000ff"/>
    </svg:linearGradient>
    <svg:linearGradient id="onRect" l:href="#stops" gradientUnits="userSpaceOnUse"
        x1="50" y1="0" x2="150" y2="0"/>
  </svg:defs>
  <svg:rect id="r" x="0" y="0" width="200" height="50" style="fill:url(#onRect)"/>
</svg:svg>)svg");
    EXPECT_EQ(s.name, "stops");
    EXPECT_EQ(s.readAs, "drawn across the box of svg:rect 'r', pad spread");
    // The rect runs from x = 0 to 200 and the vector from 50 to 150.
    ASSERT_TRUE(s.linearStops);
    EXPECT_DOUBLE_EQ(s.samples[0].r, 1);
    EXPECT_NEAR(s.samples[128].b, (128 / 255.0 - 0.25) * 2, 1e-9);
    EXPECT_DOUBLE_EQ(s.samples[255].b, 1);
}

TEST(Svg, TransformLists) {
    const struct {
        const char *text;
        svg::Point in, out;
    } cases[] = {
        {"translate(0.2) scale(0.5,1)", {1, 1}, {0.7, 1}},
        {"rotate(90)", {1, 0}, {0, 1}},
        {"rotate(90 1 1)", {2, 1}, {1, 2}},
        {"matrix(1,0,0,1,-5,.5)scale(2)", {1, 1}, {-3, 2.5}},
        {"skewX(45)", {0, 1}, {1, 1}},
        {"  ", {3, 4}, {3, 4}},
    };
    for (const auto &c : cases) {
        std::string why;
        const std::optional<svg::Affine> m = svg::parseTransform(c.text, why);
        ASSERT_TRUE(m) << c.text << ": " << why;
        const svg::Point p = m->apply(c.in);
        EXPECT_NEAR(p.x, c.out.x, 1e-12) << c.text;
        EXPECT_NEAR(p.y, c.out.y, 1e-12) << c.text;
    }
    for (const char *bad : {"scale()", "rotate(1 2)", "translate(1", "shear(1)", "scale(1 x)"}) {
        std::string why;
        EXPECT_FALSE(svg::parseTransform(bad, why)) << bad;
        EXPECT_FALSE(why.empty());
    }
}

TEST(Svg, SeveralGradientsAreListedUnlessOneIsChosen) {
    const std::string two = R"svg(<svg><linearGradient id="a"><stop offset="0" stop-color="red"/>
      <stop offset="1" stop-color="blue"/></linearGradient>
      <linearGradient id="b"><stop offset="0" stop-color="lime"/></linearGradient>
      <linearGradient id="c" href="#b"/></svg>)svg";
    const Result<Source> none = readSvg(two, "two.svg", {});
    ASSERT_FALSE(none.ok());
    EXPECT_NE(none.error().message.find("--id (a, b)"), std::string::npos) << none.error().message;
    EXPECT_EQ(read(two, "c").samples[100].g, 1);
    EXPECT_EQ(read(two, "a").samples[0].r, 1);
}

TEST(Svg, LinearRgbInterpolatesInLinearLight) {
    const Source s = read(R"svg(<svg><linearGradient id="g" color-interpolation="linearRGB">
      <stop offset="0" stop-color="black"/><stop offset="1" stop-color="white"/>
      </linearGradient></svg>)svg");
    EXPECT_NEAR(s.samples[128].r, linearToSrgb(128 / 255.0), 1e-9);
    EXPECT_FALSE(s.linearStops);
}

TEST(Svg, BrokenAndHostileFilesAreRefusedWithTheirPlace) {
    std::string deep = "<svg>";
    for (int i = 0; i < 300; ++i)
        deep += "<g>";
    std::string chain = "<svg><linearGradient id=\"g0\"><stop offset=\"0\"/></linearGradient>";
    for (int i = 1; i <= 20; ++i)
        chain += "<linearGradient id=\"g" + std::to_string(i) + "\" href=\"#g" +
                 std::to_string(i - 1) + "\"/>";
    chain += "</svg>";
    const struct {
        std::string text, id, place, message;
    } cases[] = {
        {"<svg><linearGradient id=\"a\"><stop offset=\"x\"/></linearGradient></svg>", "",
         "line 1, column 43", "offset 'x'"},
        {"<svg>\n<linearGradient id=\"a\">\n<stop stop-color=\"nope\"/></linearGradient></svg>", "",
         "line 3, column 19", "stop-color"},
        {"<svg><linearGradient id=\"a\" href=\"#b\"/><linearGradient id=\"b\" href=\"#a\"/></svg>",
         "a", "line 1", "loops"},
        {"<svg><linearGradient id=\"a\" href=\"#nowhere\"/></svg>", "a", "line 1",
         "names no gradient"},
        {chain, "g20", "line 1", "linked in a row"},
        {deep, "", "line 1", "nested deeper"},
        {"<!DOCTYPE svg [<!ENTITY a \"aaaa\">]><svg/>", "", "line 1, column 1", "DOCTYPE"},
        {"<svg><linearGradient id=\"a&bogus;\"/></svg>", "", "line 1", "entity"},
        {"<svg><linearGradient id=\"a\"></svg>", "", "line 1, column 29", "matches no open"},
        {"<svg><!-- open", "", "line 1, column 6", "comment"},
        {"<svg><rect/></svg>", "", "", "no linearGradient"},
        {"<svg>\n<g>", "", "line 2, column 4", "<svg> is not closed"},
        {"<svg><linearGradient id=\"a\" gradientTransform=\"scale(1,\"><stop/>"
         "</linearGradient></svg>",
         "", "line 1, column 48", "gradientTransform"},
        {"<svg><linearGradient id=\"a\" gradientUnits=\"userSpaceOnUse\" x1=\"10%\"><stop/>"
         "</linearGradient></svg>",
         "", "line 1, column 64", "viewport"},
        {"<svg><linearGradient id=\"a\"><stop stop-opacity=\"half\"/></linearGradient></svg>", "",
         "line 1, column 49", "stop-opacity 'half'"},
        {"<svg a=b/>", "", "line 1, column 8", "attribute"},
    };
    for (const auto &c : cases) {
        ReadOptions options;
        options.id = c.id;
        const Result<Source> s = readSvg(c.text, "bad.svg", options);
        ASSERT_FALSE(s.ok()) << c.text.substr(0, 80);
        EXPECT_EQ(s.error().file, "bad.svg");
        EXPECT_NE(s.error().place.find(c.place), std::string::npos)
            << c.text.substr(0, 80) << " -> " << s.error().place;
        EXPECT_NE(s.error().message.find(c.message), std::string::npos)
            << c.text.substr(0, 80) << " -> " << s.error().message;
    }
}

} // namespace
} // namespace tintaro::host::gradient
