// Editing by eye: the colour dialog of a colour triple, hex typed into a
// triple, and the steps of sliders and number fields (Shift, the wheel, the
// arrow keys, a press on the track).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/toolkit/colour.h"
#include "host/toolkit/panel.h"
#include "host/toolkit/toolkit.h"
#include "tests/host/toolkit/sample_panel.h"

namespace {

using namespace tintaro::test;
using namespace tintaro::host;
using toolkit::Control;
using toolkit::Rect;
using toolkit::Rgb;
using toolkit::Triplet;

std::vector<int> asVector(const Triplet &t) { return {t[0], t[1], t[2]}; }

int eventsOf(PanelControl *control) {
    int count = 0;
    for (const Event &event : events())
        count += event.control == control ? 1 : 0;
    return count;
}

// Runs steps on a fresh sample panel; its result must be OK, without error.
void expectRun(SamplePanel &sample, const std::string &steps) {
    EXPECT_EQ(openWithScript(sample.panel, steps), 1) << steps;
    EXPECT_EQ(tintaro::test::session().lastRun().reason(), "") << steps;
}

// Where the dialog's parts are, in its own pixels (the field's corners pick
// hue 0 and 254, saturation 255 at the top and 0 at the bottom).
constexpr const char *fieldTopLeft = "10 10", *fieldTopRight = "201 10",
                     *fieldBottomRight = "201 105";

struct Target {
    PanelControl *SamplePanel::*control;
    const char *name; // for a script: "" 1 is the RGB triple, "" 2 the HSV one
};
const Target rgbTriple{&SamplePanel::rgb, "\"\" 1"}, hsvTriple{&SamplePanel::hsv, "\"\" 2"};

// The dialog opened on a triple and closed with OK: the triple takes the
// colour picked, in its own terms, and the module has heard of it (the last
// thing it heard) while the dialog was open.
TEST(ColourDialog, OkSetsTheTripleAndTellsTheModuleOnce) {
    struct Case {
        Target triple;
        Triplet start;
        std::string steps; // in the dialog, before its OK
        Triplet expected;
    };
    const Case cases[] = {
        {rgbTriple, {0, 0, 255}, "click Hex\ntype #336699\nkey enter", {0x33, 0x66, 0x99}},
        {hsvTriple, {0, 0, 0}, "click Hex\ntype \"#FF0000\"\nkey enter", {0, 255, 255}},
        // The field keeps the value: full blue is value 255.
        {rgbTriple, {0, 0, 255}, std::string("click ") + fieldTopLeft, {255, 0, 0}},
        {rgbTriple, {0, 0, 255}, std::string("click ") + fieldBottomRight, {255, 255, 255}},
        {rgbTriple,
         {0, 0, 255},
         std::string("drag ") + fieldTopLeft + " " + fieldTopRight,
         toolkit::hsvToRgb({254, 255, 255})},
        {rgbTriple,
         {0, 0, 255},
         std::string("click ") + fieldTopLeft + "\nclick Value item 0\ntype 128\nkey enter",
         toolkit::hsvToRgb({0, 255, 128})},
        // An HSV triple takes the HSV picked as it is, with no trip through RGB.
        {hsvTriple, {10, 20, 30}, std::string("click ") + fieldTopLeft, {0, 255, 30}},
        {hsvTriple,
         {10, 20, 30},
         std::string("click ") + fieldTopLeft + "\nwheel Value 5\nwheel Value 1 shift",
         {0, 255, 45}},
        {hsvTriple,
         {10, 20, 30},
         "click Hex\ntype #336699\nkey enter",
         toolkit::rgbToHsv({0x33, 0x66, 0x99})},
        // OK while the hex is being typed keeps it, as OK keeps any field.
        {rgbTriple, {1, 2, 3}, "click Hex\ntype #0a0b0c", {10, 11, 12}},
    };
    for (const Case &c : cases) {
        SamplePanel sample;
        PanelControl *triple = sample.*c.triple.control;
        setTriple(triple, c.start[0], c.start[1], c.start[2]);
        clearEvents();
        expectRun(sample,
                  std::string("doubleclick ") + c.triple.name + " item 1\n" + c.steps + "\nok\nok");
        EXPECT_EQ(tintaro::test::session().lastRun().panelsOpened, 2) << c.steps;
        EXPECT_EQ(tripleOf(triple), asVector(c.expected)) << c.steps;
        EXPECT_GE(eventsOf(triple), 1) << c.steps;
        EXPECT_EQ(eventsOf(triple), static_cast<int>(events().size())) << c.steps;
    }
}

// The triple follows the dialog at once (a pick, a drag, a hex as soon as it
// is whole, before Enter), so the module hears each colour as it is shown;
// Cancel puts the old colour back, and the module hears that too.
TEST(ColourDialog, TheTripleFollowsThePicksAsTheyAreMadeAndCancelPutsItBack) {
    struct Case {
        std::string steps; // in the dialog
        std::vector<std::vector<int>> heard;
    };
    const Triplet blue{0, 0, 255};
    const Case cases[] = {
        {"click Hex\ntype #d04a1a\nok", {{0xd0, 0x4a, 0x1a}}},
        {"click Hex\ntype #d04a1a\ncancel", {{0xd0, 0x4a, 0x1a}, asVector(blue)}},
        // Backspace to a hex that is whole again.
        {"click Hex\ntype #d04a1a\nkey backspace\ntype b\nok",
         {{0xd0, 0x4a, 0x1a}, {0xd0, 0x4a, 0x1b}}},
        {std::string("click ") + fieldTopLeft + "\nclick " + fieldBottomRight + "\ncancel",
         {{255, 0, 0}, {255, 255, 255}, asVector(blue)}},
    };
    for (const Case &c : cases) {
        SamplePanel sample;
        PanelControl *triple = sample.rgb;
        setTriple(triple, blue[0], blue[1], blue[2]);
        clearEvents();
        std::vector<std::vector<int>> heard;
        eventHeard() = [&](PanelControl *control) {
            if (control == triple) heard.push_back(tripleOf(triple));
        };
        expectRun(sample,
                  std::string("doubleclick ") + rgbTriple.name + " item 1\n" + c.steps + "\nok");
        eventHeard() = nullptr;
        EXPECT_EQ(heard, c.heard) << c.steps;
        EXPECT_EQ(tripleOf(triple), c.heard.back()) << c.steps;
    }
}

// Cancel, or OK on the colour it opened with, leaves the triple as it was;
// where nothing was picked the module hears nothing; an HSV triple keeps the
// very numbers it had (a trip through RGB would lose some).
TEST(ColourDialog, CancelOrTheSameColourLeavesTheTripleAsItWas) {
    struct Case {
        const char *steps;
        bool picked; // a colour was shown on the way
    };
    const Case steps[] = {
        {"click Hex\ntype #336699\nkey enter\ncancel", true},
        {"click 10 10\nkey escape", true},
        {"ok", false},
        {"click 10 10\nclick Value item 0\ntype 3\nkey enter\nclick Old\nok", true},
        {"click Hex\ntype #12\nkey enter\nok", false},
        {"click Hex\ntype zzzzzz\nok", false},
    };
    for (const Target &target : {rgbTriple, hsvTriple}) {
        for (const auto &[dialog, picked] : steps) {
            SamplePanel sample;
            PanelControl *triple = sample.*target.control;
            setTriple(triple, 100, 50, 200);
            clearEvents();
            expectRun(sample,
                      std::string("doubleclick ") + target.name + " item 0\n" + dialog + "\nok");
            EXPECT_EQ(tripleOf(triple), (std::vector<int>{100, 50, 200})) << dialog;
            EXPECT_EQ(events().empty(), !picked) << dialog;
            EXPECT_EQ(eventsOf(triple), static_cast<int>(events().size())) << dialog;
        }
    }
}

// What the dialog shows as it opens: both colours as the triple's, and the
// eyedropper ghosted until the host gives a picture.
TEST(ColourDialog, ShowsTheOldAndNewColourAndGhostsTheEyedropperWithoutAPicture) {
    struct Seen {
        std::string title;
        Rgb old, now;
        bool ghosted = false;
        Rgb picture;
    };
    Seen seen;
    tintaro::test::observeOpen([&seen](PanelHandle panel) {
        if (panel->title == "Sample") return;
        const Image image = tintaro::test::session().snapshot(panel);
        auto at = [&](const char *label) {
            const Rect a = panel->find(label, 0)->area();
            const uint8_t *p = image.pixel(a.x + a.width / 2, a.y + a.height / 2);
            return Rgb{p[0], p[1], p[2]};
        };
        seen = {panel->title, at("Old"), at("New"), panel->find("Eyedropper", 0)->ghosted(),
                at("Preview")};
    });
    for (bool withPicture : {false, true}) {
        const std::vector<uint8_t> green = {0, 255, 0};
        ASSERT_TRUE(withPicture ? tintaro::test::session().setPreviewPicture(1, 1, green)
                                : tintaro::test::session().setPreviewPicture(0, 0, {}));
        SamplePanel sample;
        setTriple(sample.rgb, 250, 120, 10);
        setTriple(sample.hsv, 0, 255, 128);
        expectRun(sample, "doubleclick \"\" 1 item 0\ncancel\nok");
        EXPECT_EQ(seen.title, "Color");
        EXPECT_EQ(seen.old, (Rgb{250, 120, 10}));
        EXPECT_EQ(seen.now, (Rgb{250, 120, 10}));
        EXPECT_EQ(seen.ghosted, !withPicture);
        if (withPicture) {
            EXPECT_EQ(seen.picture, (Rgb{0, 255, 0})) << "the picture, scaled to fit";
        }
        expectRun(sample, "doubleclick \"\" 2 item 0\ncancel\nok");
        const Triplet red = toolkit::hsvToRgb({0, 255, 128});
        EXPECT_EQ(seen.now, (Rgb{static_cast<uint8_t>(red[0]), 0, 0})) << "an HSV triple's colour";
    }
    tintaro::test::observeOpen({});
    ASSERT_TRUE(tintaro::test::session().setPreviewPicture(0, 0, {}));
}

class Eyedropper : public ::testing::Test {
  protected:
    // Four by two pixels: drawn 128 by 64 in the 128 by 96 preview, whose
    // centre falls on pixel (2, 1).
    void SetUp() override {
        std::vector<uint8_t> rgb;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                rgb.insert(rgb.end(), {static_cast<uint8_t>(10 + x), static_cast<uint8_t>(20 + y),
                                       static_cast<uint8_t>(30 + x + y)});
        ASSERT_TRUE(tintaro::test::session().setPreviewPicture(4, 2, rgb));
    }
    void TearDown() override { EXPECT_TRUE(tintaro::test::session().setPreviewPicture(0, 0, {})); }
};

TEST_F(Eyedropper, PicksThePixelUnderTheClickOnce) {
    struct Case {
        const char *steps;
        Triplet expected;
    };
    const Triplet untouched{1, 2, 3};
    const Case cases[] = {
        {"click Eyedropper\nclick Preview", {12, 21, 33}},
        {"click Eyedropper\nclick 212 26", {10, 20, 30}}, // the picture's top left pixel
        // One pick, then the dropper is put down.
        {"click Eyedropper\nclick Preview\nclick 212 26", {12, 21, 33}},
        {"click Preview", untouched},
        {"click Eyedropper\nclick Eyedropper\nclick Preview", untouched},
        // Above the picture, inside the preview's frame.
        {"click Eyedropper\nclick 276 12", untouched},
    };
    for (const Case &c : cases) {
        SamplePanel sample;
        setTriple(sample.rgb, 1, 2, 3);
        expectRun(sample, std::string("doubleclick \"\" 1 item 0\n") + c.steps + "\nok\nok");
        EXPECT_EQ(tripleOf(sample.rgb), asVector(c.expected)) << c.steps;
    }
    SamplePanel sample;
    expectRun(sample, "doubleclick \"\" 2 item 0\nclick Eyedropper\nclick Preview\nok\nok");
    EXPECT_EQ(tripleOf(sample.hsv), asVector(toolkit::rgbToHsv({12, 21, 33})));
}

TEST_F(Eyedropper, APictureThatDoesNotMatchItsSizeIsRefusedAndTheOldStays) {
    const std::vector<uint8_t> three(3, 7), many(4 * 2 * 3 + 1, 7);
    EXPECT_FALSE(tintaro::test::session().setPreviewPicture(4, 2, three));
    EXPECT_FALSE(tintaro::test::session().setPreviewPicture(4, 2, many));
    EXPECT_FALSE(tintaro::test::session().setPreviewPicture(-4, -2, three));
    EXPECT_FALSE(
        tintaro::test::session().setPreviewPicture(9000, 1, std::vector<uint8_t>(9000 * 3)));
    EXPECT_FALSE(tintaro::test::session().setPreviewPicture(0, 0, three));
    SamplePanel sample;
    expectRun(sample, "doubleclick \"\" 1 item 0\nclick Eyedropper\nclick Preview\nok\nok");
    EXPECT_EQ(tripleOf(sample.rgb), (std::vector<int>{12, 21, 33})) << "the picture given before";
}

// A triple shows its colour in a swatch beside its fields (an HSV one the
// colour of its HSV); a click there opens the dialog as well.
TEST(ColourSwatch, ShowsTheColourAndOpensTheDialog) {
    SamplePanel sample;
    setTriple(sample.rgb, 10, 200, 30);
    setTriple(sample.hsv, 0, 255, 255);
    auto swatchColour = [&](PanelControl *triple) {
        const Image image = tintaro::test::session().snapshot(sample.panel);
        const Rect box = Control::from(triple)->itemBox(3);
        const uint8_t *p = image.pixel(box.x + box.width / 2, box.y + box.height / 2);
        return Rgb{p[0], p[1], p[2]};
    };
    EXPECT_EQ(swatchColour(sample.rgb), (Rgb{10, 200, 30}));
    EXPECT_EQ(swatchColour(sample.hsv), (Rgb{255, 0, 0}));
    sample.rgb->draw(sample.rgb, drawGhosted);
    EXPECT_NE(swatchColour(sample.rgb), (Rgb{10, 200, 30})) << "veiled when ghosted";
    sample.rgb->draw(sample.rgb, drawHide);
    EXPECT_EQ(swatchColour(sample.rgb), toolkit::theme().background);
    sample.rgb->draw(sample.rgb, drawEnabled);
    expectRun(sample, "click \"\" 1 item 3\nclick Hex\ntype #010203\nkey enter\nok\nok");
    EXPECT_EQ(tintaro::test::session().lastRun().panelsOpened, 2);
    EXPECT_EQ(tripleOf(sample.rgb), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(eventsOf(sample.rgb), 1);
    expectRun(sample, "drag \"\" 1 item 3 by 30 0\nok");
    EXPECT_EQ(tintaro::test::session().lastRun().panelsOpened, 1)
        << "a drag off the swatch opens nothing";
    EXPECT_EQ(tripleOf(sample.rgb), (std::vector<int>{1, 2, 3}));
}

TEST(ColourDialog, WithoutAPictureTheEyedropperPicksNothing) {
    SamplePanel sample;
    setTriple(sample.rgb, 1, 2, 3);
    expectRun(sample, "doubleclick \"\" 1 item 0\nclick Eyedropper\nclick Preview\nok\nok");
    EXPECT_EQ(tripleOf(sample.rgb), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(events().empty());
}

// "#rrggbb" typed into a triple sets all three; anything else that is no
// number is refused and the triple stays as it was.
TEST(HexEntry, SetsTheWholeTripleOrIsRefused) {
    struct Case {
        Target triple;
        const char *steps;
        Triplet expected;
        int events;
    };
    const Triplet kept{1, 2, 3};
    const Case cases[] = {
        {rgbTriple, "item 0\ntype #ff8000\nkey enter", {255, 128, 0}, 1},
        {rgbTriple, "item 2\ntype \" #FF8000 \"\nkey tab", {255, 128, 0}, 1},
        {hsvTriple, "item 0\ntype #ff0000\nkey enter", {0, 255, 255}, 1},
        {hsvTriple, "item 1\ntype #336699\nkey enter", toolkit::rgbToHsv({0x33, 0x66, 0x99}), 1},
        {rgbTriple, "item 0\ntype #010203\nkey enter", kept, 0}, // the colour it has
        // Six bare digits are a number, as in any field.
        {rgbTriple, "item 0\ntype 123456\nkey enter", {255, 2, 3}, 1},
        {rgbTriple, "item 0\ntype ff8000\nkey enter", kept, 0},
        {rgbTriple, "item 0\ntype #ff80\nkey enter", kept, 0},
        {rgbTriple, "item 0\ntype #ff80001\nkey enter", kept, 0},
        {rgbTriple, "item 1\ntype #gg0000\nkey enter", kept, 0},
        {hsvTriple, "item 0\ntype \"# ff8000\"\nkey enter", kept, 0},
    };
    for (const Case &c : cases) {
        SamplePanel sample;
        PanelControl *triple = sample.*c.triple.control;
        setTriple(triple, 1, 2, 3);
        clearEvents();
        expectRun(sample, std::string("click ") + c.triple.name + " " + c.steps + "\nok");
        EXPECT_EQ(tripleOf(triple), asVector(c.expected)) << c.steps;
        EXPECT_EQ(eventsOf(triple), c.events) << c.steps;
    }
}

// The sample's slider "Level" runs 0..100 and starts at 50 here; its track
// is 44 pixels wide.
TEST(SliderSteps, ShiftTheWheelTheArrowsAndTheTrack) {
    SamplePanel probe;
    const Rect track = Control::from(probe.slider)->itemBox(1);
    ASSERT_EQ(track.width, 44);
    const int y = track.y + track.height / 2;
    auto at = [&](int x) { return std::to_string(track.x + x) + " " + std::to_string(y); };
    struct Case {
        std::string steps;
        long long expected;
    };
    const Case cases[] = {
        {"wheel Level 1", 51},
        {"wheel Level -3", 47},
        {"wheel Level 1 shift", 60},
        {"wheel Level -2 shift", 30},
        {"wheel Level 80", 100},
        {"wheel Level item 1 1", 51}, // over the track too
        {"click Level item 0\nkey up\nkey enter", 51},
        {"click Level item 0\nkey shift+down\nkey enter", 40},
        {"click Level item 0\nkey down\nkey down\nkey enter", 48},
        {"click Level item 0\ntype 7\nkey up\nkey enter", 8}, // the typed number, then a step
        {"click Level item 0\ntype 7\nkey up\nkey escape", 8},
        {"drag Level item 0 by 20 0", 70},
        {"drag Level item 0 by 20 0 shift", 55},
        {"drag Level item 0 by -21 0 shift", 45},
        // The thumb follows the pointer from where it was: 100 units over 43 pixels.
        {"drag Level item 1 by 10 0", 50 + 10 * 100 / 43},
        {"drag Level item 1 by 8 0 shift", 52},
        // A press on the track off the thumb steps a page (10) toward it, never past it.
        {"click " + at(43), 60},
        {"click " + at(0), 40},
        {"click " + at(25), 58},
        {"click " + at(43) + "\nclick " + at(43) + "\nclick " + at(43), 80},
    };
    for (const Case &c : cases) {
        SamplePanel sample;
        setInteger(sample.slider, 50);
        clearEvents();
        expectRun(sample, c.steps + "\nok");
        EXPECT_EQ(integerOf(sample.slider), c.expected) << c.steps;
        EXPECT_GE(eventsOf(sample.slider), 1) << c.steps;
        EXPECT_EQ(events().size(), static_cast<std::size_t>(eventsOf(sample.slider))) << c.steps;
    }
}

// Each step tells the module once; a step that changes nothing tells it nothing.
TEST(SliderSteps, EachStepIsOneEventAndAStepAtTheEndIsNone) {
    SamplePanel sample;
    setInteger(sample.slider, 98);
    expectRun(sample, "wheel Level 1\nwheel Level 1\nwheel Level 1\nok");
    EXPECT_EQ(integerOf(sample.slider), 100);
    EXPECT_EQ(eventsOf(sample.slider), 2);
    clearEvents();
    sample.slider->draw(sample.slider, drawGhosted);
    expectRun(sample, "wheel Level -1\nok");
    EXPECT_EQ(integerOf(sample.slider), 100) << "a ghosted slider takes no wheel";
    setText(sample.text, "abc");
    expectRun(sample, "wheel Name 1\nclick Name\nkey up\nkey enter\nok");
    EXPECT_EQ(textOf(sample.text), "abc") << "text does not step";
    EXPECT_TRUE(events().empty());
}

// Shift pressed or let go halfway through a drag changes the rate from
// there on, without a jump.
TEST(SliderSteps, ShiftChangedMidDragTakesHoldAgain) {
    SamplePanel sample;
    setInteger(sample.slider, 50);
    toolkit::Panel &panel = *sample.panel;
    const Rect number = Control::from(sample.slider)->itemBox(0);
    const int x = number.x + number.width / 2, y = number.y + number.height / 2;
    const toolkit::Modifiers shift{true};
    panel.mouseDown(x, y, 1);
    panel.mouseMove(x + 10, y);
    EXPECT_EQ(integerOf(sample.slider), 60);
    panel.mouseMove(x + 18, y, shift);
    EXPECT_EQ(integerOf(sample.slider), 62);
    panel.mouseMove(x + 30, y);
    EXPECT_EQ(integerOf(sample.slider), 74);
    panel.mouseUp(x + 30, y);
}

TEST(NumberFieldSteps, TripleFieldsStepAndDragFinelyToo) {
    struct Case {
        const char *steps;
        Triplet expected;
    };
    const Case cases[] = {
        {"wheel \"\" 1 item 1 2", {1, 4, 3}},
        {"wheel \"\" 1 item 0 1 shift", {11, 2, 3}},
        {"wheel \"\" 1 item 0 -9", {0, 2, 3}},
        {"drag \"\" 1 item 2 by 40 0 shift", {1, 2, 13}},
        {"drag \"\" 1 item 2 by 40 0", {1, 2, 43}},
        {"click \"\" 1 item 1\nkey up\nkey tab\nkey shift+up\nkey enter", {1, 3, 13}},
    };
    for (const Case &c : cases) {
        SamplePanel sample;
        setTriple(sample.rgb, 1, 2, 3);
        expectRun(sample, std::string(c.steps) + "\nok");
        EXPECT_EQ(tripleOf(sample.rgb), asVector(c.expected)) << c.steps;
    }
}

TEST(ScriptSteps, WheelAndShiftParseOrSayWhy) {
    const std::pair<const char *, const char *> bad[] = {
        {"wheel Level", "s:1: expects the notches N"},
        {"wheel Level up", "s:1: expects the notches N"},
        {"key shift+", "s:1: expects one key"},
        {"key shift+nope", "s:1: expects one key"},
        {"click Level shift now", "s:1: unexpected 'shift'"},
        {"ok shift", "s:1: unexpected 'shift'"},
    };
    for (const auto &[text, message] : bad) {
        const Result<void> used = tintaro::test::useScript(text, "s");
        ASSERT_FALSE(used) << text;
        EXPECT_EQ(describe(used.error()).rfind(message, 0), 0u)
            << text << " gave: " << describe(used.error());
    }
    for (const char *good : {"wheel 10 10 -2 shift", "key SHIFT+Up", "drag 1 2 3 4 shift",
                             "doubleclick \"\" 1 item 0 shift"})
        EXPECT_TRUE(tintaro::test::useScript(good, "s")) << good;
    EXPECT_TRUE(tintaro::test::session().use(nullptr));
}

} // namespace
