// Control types through the table: values, events, hit-testing, labels.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>

#include "host/services/host_services.h"
#include "host/toolkit/panel.h"
#include "host/toolkit/toolkit.h"
#include "tests/host/toolkit/sample_panel.h"
#include "tests/support/envelopes.h"

namespace {

using namespace tintaro::test;
using namespace tintaro::host;
using toolkit::Panel;
using toolkit::Rect;

// The sample panel is a member, so each test builds its own before SetUp runs and no value set in
// one test reaches the next. Tests open it with openWithScript, where a result of 1 means it was
// closed with OK.
class Controls : public ::testing::Test {
  protected:
    void SetUp() override { EXPECT_TRUE(tintaro::test::session().use(nullptr)); }
    SamplePanel sample;
};

TEST(PanelServicesTable, IsRegisteredUnderItsNameAndRefusesUnknownTypes) {
    PanelServices &services = tintaro::test::session().services();
    // Compares addresses: a module asking by name must get the session's very table, not a copy of
    // it.
    EXPECT_EQ(enterWith(tintaro::test::testHost())(GLOBAL_PANEL_SERVICES, 0), &services);
    PanelHandle panel = services.create("T", &services);
    ASSERT_NE(panel, nullptr);
    const ControlDesc desc{controlKindBool, {}};
    // The panel is good, and a known type name below even does without a description, so these
    // nulls come from the name: one that is unknown, then one that is null.
    EXPECT_EQ(services.addControl(panel, "SliderControl", &desc, "x"), nullptr);
    EXPECT_EQ(services.addControl(panel, nullptr, &desc, "x"), nullptr);
    EXPECT_NE(services.addControl(panel, "BoolControl", nullptr, nullptr), nullptr);
    // This test has no SamplePanel to clean up after it, so it destroys the panel it created
    // itself.
    services.destroy(panel);
    tintaro::test::testHost().restoreDefaultServices();
}

TEST_F(Controls, ValueProtocolOfEveryKind) {
    // A control gives back exactly the number it was given, whether or not
    // it can show it (a tab past the last, a flag of 2, a slider past its end).
    struct IntegerCase {
        PanelControl *control;
        long long set;
    };
    const IntegerCase integers[] = {
        {sample.tabs, 2},   {sample.tabs, 9},     {sample.tabs, -3},    {sample.choice, 1},
        {sample.choice, 7}, {sample.popup, 2},    {sample.popup, 5},    {sample.check, 1},
        {sample.check, 7},  {sample.check, 0},    {sample.check, -1},   {sample.toggle, 1},
        {sample.toggle, 2}, {sample.slider, 50},  {sample.slider, 150}, {sample.slider, -5},
        {sample.info, 12},  {sample.info, -7000},
    };
    // The value is read twice because opening the panel could quietly change it. The script
    // presses OK and touches no control, so a slider set to 150 must still be 150 afterwards,
    // though a typed 150 would be cut to 100.
    for (const IntegerCase &c : integers) {
        setInteger(c.control, c.set);
        EXPECT_EQ(integerOf(c.control), c.set) << "set " << c.set;
        EXPECT_EQ(openWithScript(sample.panel, "ok\n"), 1);
        EXPECT_EQ(integerOf(c.control), c.set) << "set " << c.set << ", after viewing";
    }

    // Values that are easily lost on a trip through text: a fraction, both infinities, a plain
    // NaN, a negative NaN with extra low bits set, and the smallest positive double.
    for (double odd :
         {0.25, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN(),
          -std::bit_cast<double>(uint64_t{0x7ff0000000000123}), 5e-324}) {
        setReal(sample.real, odd);
        EXPECT_EQ(openWithScript(sample.panel, "click Real\nkey enter\nok\n"), 1);
        // Compared as bits because a NaN is unequal even to itself, so comparing doubles would
        // fail for the right value. Enter on an unedited field must therefore leave the stored
        // number alone and not read it back from the text shown.
        EXPECT_EQ(std::bit_cast<uint64_t>(realOf(sample.real)), std::bit_cast<uint64_t>(odd))
            << odd << ": the same bits back, even after Enter in the field";
    }

    setTriple(sample.rgb, 1, 2, 3);
    EXPECT_EQ(tripleOf(sample.rgb), (std::vector<int>{1, 2, 3}));
    // Numbers outside 0 to 255 survive a set from the module; the range binds what the user types
    // or drags.
    setTriple(sample.hsv, 300, -1, 5);
    EXPECT_EQ(tripleOf(sample.hsv), (std::vector<int>{300, -1, 5}));

    for (PanelControl *control : {sample.info, sample.file, sample.text}) {
        setText(control, "presets/a.tnx");
        EXPECT_EQ(textOf(control), "presets/a.tnx");
        // A buffer of 4 holds three characters and the terminator, hence "pre".
        EXPECT_EQ(textOf(control, 4), "pre") << "a get fills at most its buffer, terminated";
    }
    // The info control held a text until now; setting a number replaces it, and the number can
    // then be read as text too.
    setInteger(sample.info, 12);
    EXPECT_EQ(textOf(sample.info), "12");
    // A button holds no number, yet asking for one gives a plain 0.
    EXPECT_EQ(integerOf(sample.button), 0);
}

TEST_F(Controls, AUserEditReplacesAnOddValue) {
    setInteger(sample.check, 2);
    setInteger(sample.toggle, 2);
    setInteger(sample.slider, 150);
    setInteger(sample.tabs, 9);
    setReal(sample.real, std::numeric_limits<double>::infinity());
    EXPECT_EQ(openWithScript(sample.panel, "click Check\nclick Toggle\nclick Level item 0\n"
                                           "type 40\nkey enter\nclick \"\" 0 item 0\n"
                                           "click Real\ntype 2.5\nkey enter\nok\n"),
              1);
    // A flag of 2 counts as on, so one click turns it off and gives 0, neither 1 nor some change
    // to the 2. The toggle below follows the same rule.
    EXPECT_EQ(integerOf(sample.check), 0);
    EXPECT_EQ(integerOf(sample.toggle), 0);
    EXPECT_EQ(integerOf(sample.slider), 40);
    EXPECT_EQ(integerOf(sample.tabs), 0);
    EXPECT_EQ(realOf(sample.real), 2.5);

    // Picking the item shown for a value it cannot show makes that item the value.
    setInteger(sample.tabs, 9);
    setInteger(sample.popup, 5);
    // Drops the events of the first run, so that the count of 2 below is one for the tabs and one
    // for the popup. Both must report although the item shown stays the same: the stored 9 and 5
    // become 2.
    clearEvents();
    EXPECT_EQ(openWithScript(sample.panel, "click \"\" 0 item 2\nclick Pick item 2\nok\n"), 1);
    EXPECT_EQ(integerOf(sample.tabs), 2);
    EXPECT_EQ(integerOf(sample.popup), 2);
    EXPECT_EQ(events().size(), 2u);
}

TEST_F(Controls, SetLengthBoundsTheTextRead) {
    char text[] = "abcdef"; // no terminator within the length
    ControlValue value{valueKindText, {}};
    value.value.text.buffer = text;
    // On a set the length counts characters without a terminator, so 3 gives all of "abc"; on a
    // get, a size of 4 is needed for three characters.
    value.value.text.length = 3;
    sample.file->set(sample.file, tagValue, &value);
    EXPECT_EQ(textOf(sample.file), "abc");
}

TEST_F(Controls, LabelWidthsGrowWithTheTextAndPlaceTheArea) {
    PanelServices &services = sample.services;
    const ControlDesc desc{controlKindFloat, {}};
    int previous = 0;
    // Each label extends the one before it, so its width must grow strictly. The last adds just
    // two spaces, which proves that trailing blanks are measured as well.
    for (const char *label : {"E", "Edge", "Edge Threshold", "Edge Threshold  "}) {
        PanelControl *control = services.addControl(sample.panel, "FloatControl", &desc, label);
        const int width = labelWidth(control);
        EXPECT_GT(width, previous) << label;
        previous = width;
        EXPECT_EQ(areaX(control), width) << "the area starts where the label ends";
    }
    PanelControl *bare = services.addControl(sample.panel, "FloatControl", &desc, "");
    EXPECT_EQ(labelWidth(bare), 0);
    // A real font: "W" is wider than "i".
    PanelControl *wide = services.addControl(sample.panel, "FloatControl", &desc, "WWWW");
    PanelControl *narrow = services.addControl(sample.panel, "FloatControl", &desc, "iiii");
    // The factor of 2 needs letters of truly different widths: counting characters, or a font of
    // fixed width, would make these two labels equal.
    EXPECT_GT(labelWidth(wide), labelWidth(narrow) * 2);

    // A label drawn inside its control takes no room left of it.
    for (PanelControl *control : {sample.toggle, sample.button, sample.file, sample.tabs}) {
        EXPECT_EQ(labelWidth(control), 0);
        EXPECT_EQ(areaX(control), toolkit::Control::from(control)->x);
    }
}

TEST_F(Controls, HitTestingSkipsHiddenControlsAndGhostedOnesTakeNoInput) {
    Panel &panel = *sample.panel;
    const Rect slider = toolkit::Control::from(sample.slider)->area();
    // A point a little inside the slider's area, so that the hit does not hang on how the border
    // itself is treated.
    const int x = slider.x + 5, y = slider.y + 5;
    EXPECT_EQ(panel.controlAt(x, y), toolkit::Control::from(sample.slider));
    EXPECT_EQ(panel.controlAt(399, 2), nullptr);

    const Rect check = toolkit::Control::from(sample.check)->area();
    // Presses and releases straight on the panel, without a script or an open dialog. The
    // rectangle was read while the check box was still visible, so the same spot is hit in each
    // state below.
    auto clickCheck = [&] {
        panel.mouseDown(check.x + 4, check.y + 8, 1);
        panel.mouseUp(check.x + 4, check.y + 8);
    };
    sample.check->draw(sample.check, drawGhosted);
    clickCheck();
    EXPECT_EQ(integerOf(sample.check), 0);
    EXPECT_TRUE(events().empty());

    sample.check->draw(sample.check, drawHide);
    // A hidden control is not found at all, so the click that follows has no control to go to.
    EXPECT_EQ(panel.controlAt(check.x + 4, check.y + 8), nullptr);
    clickCheck();
    EXPECT_EQ(integerOf(sample.check), 0);
    EXPECT_TRUE(events().empty());

    sample.check->draw(sample.check, drawEnabled);
    // The very click that did nothing before now sets the box. This shows that the earlier zeros
    // came from the ghosted and hidden states and not from a point that missed.
    clickCheck();
    EXPECT_EQ(integerOf(sample.check), 1);
    ASSERT_EQ(events().size(), 1u);
}

TEST_F(Controls, ControlsAddedLaterLieOnTop) {
    const ControlDesc desc{controlKindArea, {{40}, {20}, {}}};
    PanelControl *over = sample.services.addControl(sample.panel, "ButtonControl", &desc, "Over");
    ControlValue value{valueKindInteger, {}};
    // One ControlValue serves both sets, so its integer has to be rewritten between x and y. The
    // button ends up with its corner on that of the slider's area, and the point tested, 2 pixels
    // in, lies in both.
    value.value.integer = areaX(sample.slider);
    over->set(over, tagX, &value);
    value.value.integer = areaY(sample.slider);
    over->set(over, tagY, &value);
    EXPECT_EQ(sample.panel->controlAt(areaX(sample.slider) + 2, areaY(sample.slider) + 2),
              toolkit::Control::from(over));
}

// Each control, driven as a user drives it, tells the module with its own
// user data, and its value follows.
TEST_F(Controls, EventCallbacksCarryTheirUserData) {
    struct Case {
        const char *steps;
        // A pointer to a member, not a control, because each case builds its own panel and its
        // controls do not exist yet when the table is made.
        PanelControl *SamplePanel::*control;
        std::function<void(const SamplePanel &)> check;
    };
    const Case cases[] = {
        {"click \"\" 0 item 2", &SamplePanel::tabs,
         [](const SamplePanel &s) { EXPECT_EQ(integerOf(s.tabs), 2); }},
        {"click \"Mode\" item 1", &SamplePanel::choice,
         [](const SamplePanel &s) { EXPECT_EQ(integerOf(s.choice), 1); }},
        {"click \"Pick\" item 1", &SamplePanel::popup,
         [](const SamplePanel &s) { EXPECT_EQ(integerOf(s.popup), 1); }},
        {"click \"Check\"", &SamplePanel::check,
         [](const SamplePanel &s) { EXPECT_EQ(integerOf(s.check), 1); }},
        {"click \"Toggle\"", &SamplePanel::toggle,
         [](const SamplePanel &s) { EXPECT_EQ(integerOf(s.toggle), 1); }},
        {"click \"Push\"", &SamplePanel::button, [](const SamplePanel &) {}},
        {"click \"Level\" item 0\ntype 42\nkey enter", &SamplePanel::slider,
         [](const SamplePanel &s) { EXPECT_EQ(integerOf(s.slider), 42); }},
        {"drag \"Level\" item 0 by 17 0", &SamplePanel::slider,
         [](const SamplePanel &s) { EXPECT_EQ(integerOf(s.slider), 17); }},
        {"click \"Real\"\ntype \"-2.5e-1\"\nkey tab", &SamplePanel::real,
         [](const SamplePanel &s) { EXPECT_DOUBLE_EQ(realOf(s.real), -0.25); }},
        {"click \"\" 1 item 1\ntype 200\nkey enter", &SamplePanel::rgb,
         [](const SamplePanel &s) {
             // The fields start at 0 and the edit goes to the middle one; the other two must not
             // move.
             EXPECT_EQ(tripleOf(s.rgb), (std::vector<int>{0, 200, 0}));
         }},
        {"drag \"\" 2 item 2 by 300 0", &SamplePanel::hsv,
         [](const SamplePanel &s) {
             // A drag adds one unit a pixel, so 300 pixels from 0 would give 300, which is held at
             // 255.
             EXPECT_EQ(tripleOf(s.hsv), (std::vector<int>{0, 0, 255}));
         }},
        {"click \"\" 3", &SamplePanel::canvas, [](const SamplePanel &) {}},
        {"click \"Name\"\ntype \"Spectrum A\"\nkey enter", &SamplePanel::text,
         [](const SamplePanel &s) { EXPECT_EQ(textOf(s.text), "Spectrum A"); }},
    };
    for (const Case &c : cases) {
        SamplePanel fresh;
        EXPECT_EQ(openWithScript(fresh.panel, std::string(c.steps) + "\nok\n"), 1) << c.steps;
        EXPECT_EQ(tintaro::test::session().lastRun().reason(), "");
        // Without this a case with no events would pass unseen, since the loop below would have
        // nothing to check. Being fatal, it also ends the whole test at the first silent control.
        ASSERT_FALSE(events().empty()) << c.steps;
        PanelControl *expected = fresh.*c.control;
        const auto all = fresh.all();
        const auto index = std::find(all.begin(), all.end(), expected) - all.begin();
        for (const Event &event : events()) {
            EXPECT_EQ(event.control, expected) << c.steps;
            // The user data is 1000 plus the control's place in all(), so the third control there
            // carries 1002. A drag may send several events, and all of them must carry it.
            EXPECT_EQ(event.userData, reinterpret_cast<void *>(1000 + index)) << c.steps;
        }
        c.check(fresh);
    }
}

TEST_F(Controls, TextThatIsNoNumberIsRefusedAndTheOldValueStays) {
    // Both start values differ from 0, so a refused text that was stored as 0 would show up.
    setReal(sample.real, 1.5);
    setInteger(sample.slider, 30);
    const char *steps = "click \"Real\"\ntype abc\nkey enter\n"
                        "click \"Real\"\ntype \"1e999\"\nkey enter\n"
                        "click \"Level\" item 0\ntype \"12x\"\nkey enter\n"
                        "click \"Level\" item 0\ntype \"\"\nkey backspace\nkey enter\nok\n";
    // Four refusals in one run: letters, a number too large for a double, a digit followed by a
    // stray letter, and an empty field. In the last, Backspace removes the whole number, as
    // clicking into a field selects it; taking one digit off 30 would have stored 3.
    EXPECT_EQ(openWithScript(sample.panel, steps), 1);
    EXPECT_DOUBLE_EQ(realOf(sample.real), 1.5);
    EXPECT_EQ(integerOf(sample.slider), 30);
    EXPECT_TRUE(events().empty());
}

// Typing is stricter than setting: 250 becomes the slider's end of 100 and 999 the triple's 255,
// where a module's set of 150 is kept as it is.
TEST_F(Controls, TypedNumbersAreClampedToTheRange) {
    EXPECT_EQ(openWithScript(sample.panel, "click \"Level\" item 0\ntype 250\nkey enter\n"
                                           "click \"\" 1 item 0\ntype 999\nkey enter\nok\n"),
              1);
    EXPECT_EQ(integerOf(sample.slider), 100);
    EXPECT_EQ(tripleOf(sample.rgb)[0], 255);
}

TEST_F(Controls, TabMovesThroughTheFieldsAndEscapeDropsAnEdit) {
    setTriple(sample.rgb, 1, 2, 3);
    EXPECT_EQ(openWithScript(sample.panel, "click \"\" 1 item 0\ntype 10\nkey tab\ntype 20\n"
                                           "key tab\ntype 30\nkey escape\nok\n"),
              1);
    // Tab stores the field it leaves and moves on, which gives 10 and 20. Escape drops the 30, so
    // the third field keeps its 3, and the panel stays open for the OK.
    EXPECT_EQ(tripleOf(sample.rgb), (std::vector<int>{10, 20, 3}));
}

TEST_F(Controls, ClickingIntoTheFieldBeingTypedInKeepsTheText) {
    EXPECT_EQ(openWithScript(sample.panel, "click Real\ntype 0.\nclick Real\ntype 5\nkey enter\n"
                                           "click \"\" 1 item 0\ntype 7\nclick \"\" 1 item 1\n"
                                           "type 8\nkey enter\nok\n"),
              1);
    // The second click leaves "0." in place and the 5 is added to it. Had the click selected the
    // text again, the 5 would have replaced it and the value would be 5.
    EXPECT_DOUBLE_EQ(realOf(sample.real), 0.5);
    EXPECT_EQ(tripleOf(sample.rgb), (std::vector<int>{7, 8, 0}))
        << "a click on the next field stores the first";
}

TEST_F(Controls, AnOpenPopupTakesTheArrowKeysAndEnter) {
    EXPECT_EQ(openWithScript(sample.panel, "click Pick\nkey down\nkey down\nkey down\nkey up\n"
                                           "key enter\nclick Pick\nkey up\nkey escape\nok\n"),
              1)
        << "Enter and Escape close the list, not the panel";
    // From item 0, three steps down stop at the last item, 2, and one up gives 1, which Enter
    // stores; a list that wrapped round would end on 2. The second time the highlight moves up but
    // Escape drops it, so there is no second event.
    EXPECT_EQ(integerOf(sample.popup), 1);
    EXPECT_EQ(events().size(), 1u);
}

TEST_F(Controls, DraggingTheSliderFollowsTheMouseWithinTheRange) {
    setInteger(sample.slider, 50);
    EXPECT_EQ(openWithScript(sample.panel, "drag \"Level\" item 0 by -80 0\nok\n"), 1);
    // One unit a pixel takes 50 down by 80 to -30, which is held at 0. That also leaves the thumb
    // at the left end for the track click below.
    EXPECT_EQ(integerOf(sample.slider), 0);
    EXPECT_GE(events().size(), 2u) << "the module hears every step of a drag";
    clearEvents();
    EXPECT_EQ(openWithScript(sample.panel, "click \"Level\" item 1\nok\n"), 1);
    EXPECT_EQ(integerOf(sample.slider), 10)
        << "a page toward the slider's middle, not a jump there";
}

} // namespace
