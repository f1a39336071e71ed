// SVG gradients: Inkscape's linked pairs, stop attributes and styles, the
// choice of a gradient, and the refusals of hostile files.
#include <gtest/gtest.h>

#include "host/gradient/source.h"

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
