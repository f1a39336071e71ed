// Opening and closing the panel: the entry's refusals, the layout, and what
// OK and Cancel leave in the instance.
#include <cstring>

#include "host/services/info_messages.h"
#include "host/services/registry.h"
#include "panel/envelope_descriptors.h"
#include "panel/panel_state.h"
#include "tests/panel/panel_fixture.h"
#include "tests/persist/faulty_envelopes.h"
#include "tests/persist/format/sample_settings.h"
#include "tests/render/reference_shade.h"
#include "tests/support/envelopes.h"
#include "tests/support/scripted_editor.h"

namespace tintaro::test {
namespace {

using EntryTest = PanelTest;

TEST_F(EntryTest, RefusesAWrongVersionAndMissingServices) {
    ShaderInstance &instance = newInstance();
    // The entry answers 1 for a version it does not know and 2 for a missing service.
    EXPECT_EQ(interfaceEntry(2, host::enterWith(test::testHost()), &instance, nullptr), 1);
    test::testHost().registry.withhold(GLOBAL_INFO_MESSAGES, true);
    EXPECT_EQ(interfaceEntry(1, host::enterWith(test::testHost()), &instance, nullptr), 2);
    // Given back before the next refusal, which needs the message service to show its error. Up to
    // this point nothing may have been recorded.
    test::testHost().registry.withhold(GLOBAL_INFO_MESSAGES, false);
    EXPECT_TRUE(test::testHost().messages.recorded().empty());

    test::testHost().registry.withhold(GLOBAL_PANEL_SERVICES, true);
    EXPECT_EQ(interfaceEntry(1, host::enterWith(test::testHost()), &instance, nullptr), 2);
    ASSERT_EQ(test::testHost().messages.recorded().size(), 1u);
    EXPECT_EQ(test::testHost().messages.recorded()[0].line1,
              "Unable to activate global LWPanelServices");
    EXPECT_EQ(test::testHost().messages.recorded()[0].line2, "please add plugin lwpanels.p");
    // The services are checked before any panel is made, so none of the three refusals gets that
    // far.
    EXPECT_EQ(toolkit.panelsCreated(), 0);
}

TEST_F(EntryTest, APanelThatCannotBeMadeLeavesTheInstanceAndNothingAllocated) {
    ShaderInstance &instance = instanceWith(sampleSettings(3, {0, 18}));
    const RecordSnapshot before = snapshot(instance);
    // First failure: the toolkit makes no panel at all. The entry still returns 0, as it does for
    // a cancelled panel.
    toolkit.refuseCreate = true;
    EXPECT_EQ(openPanel(instance, nullptr), 0);
    toolkit.refuseCreate = false;
    // Second failure: the panel is made but one of its controls is refused, so a panel and a
    // working copy already exist and have to be taken down again.
    toolkit.refuseType = "MiniHSVControl";
    // The session would answer OK if it ran. The unchanged snapshot shows that nothing was
    // committed, so a half-built panel never gets to the user.
    EXPECT_EQ(openPanel(instance, [] { return 1; }), 0);
    EXPECT_EQ(snapshot(instance), before);
    // A work record left set would point to a working copy that is no longer in use.
    EXPECT_EQ(panel::state.workRecord, nullptr);
    // One message for two failures: the panel that could not be created is passed over silently.
    ASSERT_EQ(test::testHost().messages.recorded().size(), 1u); // the refused control is reported
    // The fixture's tear-down checks that no envelope was left behind.
}

TEST_F(EntryTest, AWorkingCopyThatCannotBeMadeOpensNothing) {
    ShaderInstance &instance = instanceWith(sampleSettings(1, {4}));
    const RecordSnapshot before = snapshot(instance);
    // Swapped in after the instance has its envelope, so the failing create is hit while that
    // envelope is being copied into the working copy.
    services.envelopes = &faultyEnvelopes({.create = 0});
    EXPECT_EQ(openPanel(instance, [] { return 1; }), 0);
    // The working copy is made before the panel, so a failure there leaves no panel to take down.
    EXPECT_EQ(toolkit.panelsCreated(), 0);
    EXPECT_EQ(snapshot(instance), before);
    EXPECT_EQ(test::testHost().messages.recorded().size(), 1u);
}

TEST_F(EntryTest, ASecondPanelIsNotOpenedWhileOneIsOpen) {
    ShaderInstance &first = newInstance();
    ShaderInstance &second = newInstance();
    // Starts at -1 so that a session that never ran cannot pass for the expected 0.
    int32_t nested = -1;
    openPanel(first, [&] {
        // Called from inside the first panel's session, the only time at which that panel is open.
        // The second instance is a different one, so the refusal concerns the panel and not the
        // instance.
        nested = interfaceEntry(1, host::enterWith(test::testHost()), &second, nullptr);
        return 0;
    });
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(toolkit.panelsCreated(), 1);
}

TEST_F(EntryTest, LaysOutTheControlTable) {
    struct Expected {
        const char *label;
        const char *type;
        int32_t x, y;
    };
    // x given where the label ends (A) is A minus the label's width; a
    // button's label is inside it and takes no room, so it lands at A.
    auto at = [](int32_t a, const char *label) {
        // Blanks count towards the width. "Composite Mode" with its two trailing blanks has 16
        // characters, 96 pixels at six each, so ending at 220 it starts at 124.
        return a - static_cast<int32_t>(std::strlen(label)) * fakeCharWidth;
    };
    const Expected table[] = {
        {"Disable", "BoolButtonControl", 555, 1},
        {"Spectrum Source Channel  ", "PopupControl", at(220, "Spectrum Source Channel  "), 40},
        {"Composite Mode  ", "PopupControl", at(220, "Composite Mode  "), 60},
        {"Spectrum Opacity (%)  ", "MiniSliderControl", at(220, "Spectrum Opacity (%)  "), 80},
        {"Invert  ", "BoolControl", 8, 100},
        {"Edge Threshold", "FloatControl", at(420, "Edge Threshold"), 100},
        {"Color Mode", "ChoiceControl", at(420, "Color Mode"), 149},
        {"Edit ", "ChoiceControl", 190, 149},
        {"Key No.", "InfoControl", at(140, "Key No."), 390},
        {"<", "ButtonControl", 145, 410},
        {">", "ButtonControl", 175, 410},
        {"Add Key", "ButtonControl", 225, 390},
        {"Del Key", "ButtonControl", 285, 390},
        {"Copy", "ButtonControl", 225, 410},
        {"Paste", "ButtonControl", 285, 410},
        {"Morph Envelope", "BoolButtonControl", 360, 390},
        {"Dynamic Morph", "BoolControl", 500, 390},
        {"Load", "FileButtonControl", 360, 410},
        {"Save", "FileButtonControl", 420, 410},
    };
    withPanel([&] {
        // The table names only part of the controls, so the total is pinned too; a control added
        // or dropped elsewhere fails here.
        ASSERT_EQ(toolkit.controls.size(), 26u + 36u);
        for (const Expected &e : table) {
            SCOPED_TRACE(e.label);
            FakeControl &c = control(e.label);
            EXPECT_EQ(c.type, e.type);
            EXPECT_EQ(c.x, e.x);
            EXPECT_EQ(c.y, e.y);
        }
        // The three envelope buttons share the label "E" and are told apart by their order of
        // creation, so they cannot stand in the table, which looks controls up by label alone.
        EXPECT_EQ(control("E", 0).x, 300);
        EXPECT_EQ(control("E", 1).x, 300);
        EXPECT_EQ(control("E", 2).x, 494);
        EXPECT_EQ(control("Key No.").text, "0 / 0");
        EXPECT_EQ(control("Load").text, "*.tnx");
        EXPECT_EQ(control("Spectrum Source Channel  ").desc.param[0].number, 330);
        EXPECT_EQ(toolkit.ofType("CanvasControl").desc.param[0].number, 32);
        EXPECT_EQ(toolkit.ofType("CanvasControl").desc.param[1].number, 256);
        EXPECT_NE(toolkit.ofType("CanvasControl").onDraw, nullptr);
        // The E buttons carry their slot arrays of the working copy.
        EXPECT_EQ(control("E", 0).userData, &envelopeOf(work(), groupTextureOpacity, 0));
        EXPECT_EQ(control("E", 1).userData, &envelopeOf(work(), groupEdgeOpacity, 0));
        EXPECT_EQ(control("E", 2).userData, &envelopeOf(work(), groupEdgeThreshold, 0));
        EXPECT_EQ(control("Morph Envelope").userData, &work().envelopes[morphSlot]);
        // Buttons that act when pressed need their user data set, while Disable is left without
        // any.
        EXPECT_TRUE(control("Add Key").userDataSet);
        EXPECT_FALSE(control("Disable").userDataSet);
        // Rows are 30 pixels apart, with the swatch one pixel below the position control: row 2
        // has them at 240 and 241.
        for (int p = 0; p < pointCount; ++p) {
            EXPECT_EQ(row(p, position).y, 180 + 30 * p);
            EXPECT_EQ(row(p, swatch).y, 181 + 30 * p);
            EXPECT_EQ(row(p, value).desc.param[2].number, 255);
            EXPECT_EQ(row(p, hsv).modes.front(), drawHide); // RGB mode at start
        }
        EXPECT_EQ(toolkit.width, 640);
        EXPECT_EQ(toolkit.height, 470);
        EXPECT_NE(toolkit.panelDraw, nullptr);
        EXPECT_EQ(toolkit.table().globalLookup, host::enterWith(test::testHost()));
    });
}

TEST_F(EntryTest, DrawPanelDrawsTheRulesFrameAndHeads) {
    withPanel([&] {
        // Opening the panel may already have drawn something, so the record is emptied to leave
        // just what the panel's own draw callback adds.
        toolkit.ops.clear();
        toolkit.panelDraw(nullptr);
        std::vector<std::string> texts;
        int rules = 0, frames = 0;
        for (const DrawOp &op : toolkit.ops) {
            if (op.kind == DrawOp::text) texts.push_back(op.words);
            if (op.kind == DrawOp::border && op.style == borderRule) ++rules;
            if (op.kind == DrawOp::border && op.style == borderFrame) {
                ++frames;
                EXPECT_EQ(op.x, 175);
                EXPECT_EQ(op.height, 222);
            }
            if (op.kind == DrawOp::border && op.y == 386) {
                // The rule at y 386 stops 90 pixels short of the panel's 640, which makes 550.
                EXPECT_EQ(op.width, 640 - 90);
            }
        }
        EXPECT_EQ(rules, 3);
        EXPECT_EQ(frames, 1);
        // Compares the whole list, so the order of drawing counts and an extra text fails as well.
        EXPECT_EQ(texts, (std::vector<std::string>{"TNX Link", "Position", "Active"}));
    });
}

TEST_F(EntryTest, OpeningAttachesTheDescriptorsAndOkKeepsThem) {
    ShaderInstance &instance = newInstance();
    EXPECT_EQ(envelopeOf(instance.settings, groupTextureOpacity, 0).descriptor, nullptr);
    openPanel(instance, [] { return 1; });
    // The addresses are compared, not the contents: each slot has to point at the one descriptor
    // of its group. The morph slot is covered too, as the loop runs over all slots.
    for (int slot = 0; slot < envelopeSlotCount; ++slot)
        EXPECT_EQ(instance.settings.envelopes[slot].descriptor,
                  &groupDescriptor(envelopeSlotGroup(slot)));
    EXPECT_EQ(morphDescriptor.panelServices, &toolkit.table());
}

TEST_F(EntryTest, OkStoresTheShownChannelAndHandsOverKeysAndEnvelopes) {
    ShaderInstance &instance = instanceWith(sampleSettings(2, {0, 7}));
    // Kept for comparing addresses only. OK replaces the instance's keys, so this pointer must not
    // be followed after the panel has closed.
    const MorphKey *oldKey = instance.settings.morphKeys[0];
    openPanel(instance, [&] {
        // These values are set without firing an event, so they reach the instance only because OK
        // reads the shown controls back. Channel 0 is the one shown, hence the index 0 in the
        // checks below.
        control("Composite Mode  ").integer = modeScreen;
        control("Spectrum Opacity (%)  ").integer = 42;
        control("Edge Threshold").real = 0.25;
        control("Add Key").fire(0);
        return 1;
    });
    EXPECT_EQ(instance.settings.compositeMode[0], modeScreen);
    EXPECT_EQ(instance.settings.textureOpacity[0], 42);
    EXPECT_EQ(instance.settings.edgeThreshold[0], 0.25);
    // Two keys from the sample and one from Add Key.
    EXPECT_EQ(instance.settings.morphKeyCount, 3);
    EXPECT_NE(instance.settings.morphKeys[0], oldKey); // the working copy's own key
    // The working copy's envelopes now belong to the instance, so closing the panel must not
    // destroy them along with the rest of the working copy.
    EXPECT_TRUE(test::testHost().envelopes.isLive(
        envelopeOf(instance.settings, groupTextureOpacity, 0).envelope));
    EXPECT_TRUE(test::testHost().envelopes.isLive(
        envelopeOf(instance.settings, groupEdgeOpacity, 1).envelope));
}

TEST_F(EntryTest, CancelAfterEveryKindOfEditLeavesTheInstanceExactlyAsItWas) {
    ShaderInstance &instance = instanceWith(sampleSettings(3, {0, 6, 18}));
    const RecordSnapshot before = snapshot(instance);
    // The curve is sampled as well, so an edit made in the instance's own envelope instead of a
    // copy would show in its values.
    const std::vector<double> curve =
        sampleCurve(envelopeOf(instance.settings, groupTextureOpacity, 0).envelope);
    // Queued before the panel opens, because the scripted editor answers at once when an envelope
    // button is pressed.
    host::queueScriptedEdit(editTo(7, host::scriptedKeepResult));
    openPanel(instance, [&] {
        control("Composite Mode  ").integer = modeDarken;
        control("Disable").fire(1);
        row(2, PanelTest::position).fire(13);
        // The count goes from 3 to 4 and then down to 2, which leaves a second key for the copy,
        // step and paste that follow.
        control("Add Key").fire(0);
        control("Del Key").fire(0);
        control("Del Key").fire(0);
        control("Copy").fire(0);
        control("<").fire(0);
        control("Paste").fire(0);
        control("E", 0).fire(1); // edits the existing texture-opacity envelope
        control("E", 1).fire(1); // creates one on an empty slot
        return 0;
    });
    EXPECT_EQ(snapshot(instance), before);
    EXPECT_EQ(sampleCurve(envelopeOf(instance.settings, groupTextureOpacity, 0).envelope), curve);
    // Disable was fired with 1 during the session, and Cancel has to drop that as well.
    EXPECT_EQ(instance.settings.disabled, 0);
}

// What OK commits is shaded at once, before the host's next frame, and from
// it on; Cancel leaves the shading as it was. The edits change how the
// colour channel is planned: an HSV mode, a borrowed source, an inverted edge.
TEST_F(EntryTest, OkIsShadedAtOnceAndCancelLeavesTheShading) {
    ShaderInstance &instance = newInstance();
    init(&instance);
    flags(&instance);
    // One complete frame is prepared before the panel opens, so shading data left over from the
    // old settings would show up after OK.
    frameUpdate(&instance, 0, 0.0);
    // Cancel goes first because both rounds use the same instance; after OK the edits would
    // already be in it and Cancel could prove nothing.
    for (const int32_t result : {0, 1}) {
        SCOPED_TRACE(result ? "OK" : "Cancel");
        openPanel(instance, [&] {
            control("Composite Mode  ").integer = modeHue;
            control("Spectrum Source Channel  ").integer = channelLuminosity;
            control("Invert  ").integer = 1;
            control("Edge Opacity (%)  ").integer = 40;
            return result;
        });
        EXPECT_EQ(instance.settings.compositeMode[channelColor], result ? modeHue : modeNormal);
        // No frameUpdate lies between the closing of the panel and this check, so OK itself has to
        // bring the shading up to date.
        EXPECT_TRUE(everySampleAsReference(evaluate, &instance)) << "before the next frame";
        frameUpdate(&instance, 1, 0.0);
        EXPECT_TRUE(everySampleAsReference(evaluate, &instance)) << "after it";
    }
}

} // namespace
} // namespace tintaro::test
