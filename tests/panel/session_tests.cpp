// The panel of the built tintaro.p in the host's real toolkit, driven by
// scripts: what OK and Cancel leave in the instance, and what the user sees.
#include <cstring>
#include <fstream>
#include <random>

#include "core/host_abi.h"
#include "host/services/envelope_service.h"
#include "host/services/host_services.h"
#include "host/services/info_messages.h"
#include "host/toolkit/panel.h"
#include "persist/format/block_format.h"
#include "persist/format/preset_file.h"
#include "tests/panel/panel_cases.h"
#include "tests/panel/scripted_edits.h"
#include "tests/panel/session_fixture.h"
#include "tests/persist/format/sample_settings.h"
#include "tests/support/scripted_editor.h"
#include "tests/support/test_server.h"

namespace tintaro::test {
namespace {

using test::editTo;
using Rgb = std::array<int, 3>;
// Panel position of the canvas's top-left pixel. Row g of the gradient is read at canvasY + g, so
// its 256 rows run from 140 to 395, and the markers are looked for a few pixels left of canvasX.
constexpr int canvasX = 30, canvasY = 140;

// Takes the first three bytes of a pixel and ignores what follows them. There is no bounds check
// here, so x and y must lie inside the image.
Rgb at(const host::Image &image, int x, int y) {
    const uint8_t *p = image.pixel(x, y);
    return {p[0], p[1], p[2]};
}

// What a record holds that Cancel must leave alone: its saved bytes and the
// storage it points at.
struct Held {
    std::vector<uint8_t> bytes;
    // Addresses, compared as addresses: a key replaced by another with equal contents at a
    // different address makes two Held values differ, which the saved bytes alone would not show.
    std::vector<const MorphKey *> keys;
    std::vector<void *> envelopes;
    bool operator==(const Held &) const = default;
};
// Borrows the pointers without owning them, so a Held is meaningful only while its instance lives.
// Take one after the setup and one after the panel has closed, then compare.
Held held(void *instance) {
    const ShaderInstance &record = recordOf(instance);
    Held h{saveInstance(instance), {}, {}};
    for (int i = 0; i < record.settings.morphKeyCount; ++i)
        h.keys.push_back(record.settings.morphKeys[i]);
    for (int e = 0; e < envelopeSlotCount; ++e)
        h.envelopes.push_back(record.settings.envelopes[e].envelope);
    return h;
}

// The time-0 value of an envelope.
double valueOf(void *envelope) {
    // Gives the result a definite value even if evaluate writes nothing.
    double value = -1;
    host::envelopeService().evaluate(envelope, 0, &value);
    return value;
}

// Steps choosing a file in the toolkit's file requester opened by a file button.
std::string chooseFile(const char *button, const std::string &path) {
    // The closing ok belongs to the requester, not to the panel, so a script must still add its
    // own ok or cancel after these steps. The path goes between the quotes as it is, without
    // escaping.
    return std::string("click \"") + button + "\"\nclick \"Path\"\ntype \"" + path + "\"\nok\n";
}

// Position 70 is typed before Add Key is pressed, so the new key has to start as a copy of the
// current one: both keys are expected to hold 70. The edits touch settings, keys, an envelope and
// the disable flag, so one OK has to commit all of them.
TEST_F(SessionTest, OkCommitsTheEditsOfEveryKind) {
    Instance instance;
    // Must be queued before the run, because the editor takes its answer from the queue when the
    // script clicks an E button.
    host::queueScriptedEdit(editTo(0.5, host::scriptedKeepResult));
    const std::string script = typeInto("\"Spectrum Opacity (%)\"", "42") +
                               "click \"Composite Mode\" item 3\n" +
                               typeInto(point(0, position), "70") + "click \"Add Key\"\n" +
                               "click \"E\" 2\n" + "click \"Disable\"\n" + "ok\n";
    // The panel's result is nonzero after OK and 0 after Cancel.
    EXPECT_NE(run(instance.get(), script), 0);
    const ShaderInstance &record = recordOf(instance.get());
    EXPECT_EQ(record.settings.textureOpacity[0], 42);
    EXPECT_EQ(record.settings.compositeMode[0], modeOverlay);
    EXPECT_EQ(record.settings.morphKeyCount, 2);
    EXPECT_EQ(record.settings.morphKeys[0]->positions[0][0], 70);
    EXPECT_EQ(record.settings.morphKeys[1]->positions[0][0], 70);
    // Fatal, because the next check hands the pointer to the envelope service.
    ASSERT_NE(envelopeOf(record.settings, groupEdgeThreshold, 0).envelope, nullptr);
    EXPECT_EQ(valueOf(envelopeOf(record.settings, groupEdgeThreshold, 0).envelope), 0.5);
    EXPECT_EQ(record.settings.disabled, 1);
}

TEST_F(SessionTest, CancelAfterKeyPointEnvelopeAndPresetEditsRestoresEverything) {
    // A preset to load, with three keys and an envelope.
    Instance other;
    // A value set only in the preset's instance, so that loading the preset changes more than the
    // keys.
    recordOf(other.get()).settings.compositeMode[0] = modeHue;
    // An instance starts with one key, so two presses of Add Key make the three. The file is saved
    // as "three" and later loaded as "three.tnx", since Save appends the extension.
    ASSERT_NE(run(other.get(), "click \"Add Key\"\nclick \"Add Key\"\n" +
                                   chooseFile("Save", file("three")) + "ok\n"),
              0);
    Instance instance;
    ShaderInstance &record = recordOf(instance.get());
    int32_t word = 0;
    record.settings.envelopes[morphSlot].envelope = host::envelopeService().create(&word);
    // The 2 is what the envelope must still evaluate to after Cancel. The scripted edits use 3 and
    // 4, so a change that survives can be told from the original.
    test::testHost().envelopes.addKey(record.settings.envelopes[morphSlot].envelope,
                                      {.time = 0, .value = 2});
    // Taken after the envelope has been put into the record and before the panel opens. Any
    // earlier, the comparison would fail on the test's own setup.
    const Held before = held(instance.get());
    host::queueScriptedEdit(editTo(3, host::scriptedKeepResult));
    host::queueScriptedEdit(editTo(4, envelopeEditRemove));
    // Load comes last, so Cancel must get back past a full replacement of settings that had
    // already been edited, not just undo single changes. The editor opens three times, once for
    // Morph Envelope and twice for E, which is the count checked below.
    const std::string script = "click \"Add Key\"\nclick \"Add Key\"\nclick \"Del Key\"\n" +
                               typeInto(point(5, position), "12") + "click " + point(2, active) +
                               "\n" + "click \"Morph Envelope\"\n" +
                               "click \"E\" 0\nclick \"E\" 0\n" +
                               chooseFile("Load", file("three.tnx")) + "cancel\n";
    EXPECT_EQ(run(instance.get(), script), 0);
    EXPECT_EQ(host::editCalls().size(), 3u);
    EXPECT_EQ(held(instance.get()), before);
    // Looks inside the envelope itself, as an unchanged pointer says nothing about the keys it
    // holds.
    EXPECT_EQ(valueOf(record.settings.envelopes[morphSlot].envelope), 2);
    // The one extra envelope is the one created above. Envelopes made while editing or by loading
    // the preset must be gone by now.
    EXPECT_EQ(test::testHost().envelopes.liveCount(), envelopesBefore_ + 1);
}

// Steps that show every tab of both spectrums of every key, in both colour
// modes, and come back to the first key.
std::string viewEverything(int keyCount) {
    // The last step for each key is ">", pressed keyCount times in all. With three keys the
    // presses go from key 0 to 1, 1 to 2 and then 2 back to 0, so the walk relies on the button
    // wrapping round at the end.
    std::string steps;
    for (int key = 0; key < keyCount; ++key) {
        steps += "click \"Color Mode\" item 1\nclick \"Color Mode\" item 0\n";
        for (int edit : {0, 1}) {
            steps += "click \"Edit\" item " + std::to_string(edit) + "\n";
            for (int tab = 0; tab < channelCount; ++tab)
                steps += "click " + tabs(tab) + "\n";
            // Returns to the first tab before the spectrum changes, so leaving the last tab is
            // exercised as well.
            steps += "click " + tabs(0) + "\n";
        }
        steps += "click \"Edit\" item 0\nclick \">\"\n";
    }
    return steps;
}

// Settings whose every byte a seeded generator picked, bar the version and
// the key count (which decide the layout).
SettingsData fuzzedSettings(unsigned seed) {
    // The standard fixes this generator's output, so a seed gives the same sequence on every
    // platform. The fields draw from it in turn: reordering the fills or adding one in the middle
    // changes the bytes of all the fields after it.
    std::mt19937_64 random(seed);
    // Writes straight into the object's bytes, one generator call per byte, so numbers fall
    // outside their normal ranges and doubles may come out as NaN or infinity. Use it only on
    // plain data: overwriting a vector or pointer this way would corrupt it.
    auto fill = [&](auto &field) {
        auto *bytes = reinterpret_cast<unsigned char *>(&field);
        for (std::size_t i = 0; i < sizeof field; ++i)
            bytes[i] = static_cast<unsigned char>(random());
    };
    // Supplies a valid version and three keys. The keys are filled one by one below, because
    // filling the vector object itself would destroy it.
    SettingsData settings = test::sampleSettings(3, {});
    fill(settings.linkRole);
    fill(settings.sourceChannel);
    fill(settings.compositeMode);
    fill(settings.textureOpacity);
    fill(settings.edgeInvert);
    fill(settings.edgeOpacity);
    fill(settings.edgeThreshold);
    fill(settings.dynamicMorph);
    fill(settings.blendedKey);
    for (MorphKey &key : settings.keys)
        fill(key);
    return settings;
}

// Opening the panel puts stored values into controls, and OK takes values back out. A control that
// clamps, rounds or normalises what it shows must not write that back unless the user edited it,
// so the block saved after viewing has to equal the block loaded, byte for byte.
TEST_F(SessionTest, ViewingEveryTabAndKeyThenOkKeepsEveryStoredByte) {
    std::vector<std::pair<std::string, SettingsData>> cases;
    for (const test::OddValues &c : test::oddValueCases())
        cases.emplace_back(c.what, test::oddSettings(c, {}));
    // Values at the edges of what each control shows, every channel different.
    SettingsData edges = test::sampleSettings(2, {});
    // Mixes values inside 0 to 100 with values beyond both ends, which a control limited to that
    // range could not hold unchanged.
    const int32_t opacities[] = {150, -50, 100, 0, 101, 1000};
    // These are values that a text field could alter on the way through: 0.1 + 0.2 is slightly
    // more than 0.3 and loses its last digits when rounded. NaN is unequal to itself, which is one
    // reason the test compares encoded bytes and not numbers.
    const double thresholds[] = {std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN(),
                                 1.0,
                                 0.1 + 0.2,
                                 1e-300};
    for (int ch = 0; ch < channelCount; ++ch) {
        edges.textureOpacity[ch] = opacities[ch];
        // Shifted by one so the two opacities of a channel differ: channel 0 gets 150 for texture
        // and -50 for edge, and the last channel wraps round to 150. Mixing up the two fields
        // would therefore show.
        edges.edgeOpacity[ch] = opacities[(ch + 1) % channelCount];
        // Channel 0 gets 0 and channel 1 gets 2, then 3 and so on. These count as set but are not
        // 1, so a checkbox that stored its own 0 or 1 would change them.
        edges.edgeInvert[ch] = ch == 0 ? 0 : ch + 1;
        edges.edgeThreshold[ch] = thresholds[ch];
        edges.sourceChannel[ch] = static_cast<uint8_t>(ch * 50);
        edges.compositeMode[ch] = static_cast<uint8_t>(12 + ch);
    }
    cases.emplace_back("edges of every control", edges);
    cases.emplace_back("fuzzed block 1", fuzzedSettings(1));
    cases.emplace_back("fuzzed block 2", fuzzedSettings(20260101));

    for (const auto &[what, settings] : cases) {
        SCOPED_TRACE(what);
        const std::vector<uint8_t> block = format::encodeBlock(settings, {});
        Instance instance;
        ASSERT_EQ(loadInstance(instance.get(), block), 0);
        // Proves that load and save alone keep the block, so a difference found after the run
        // comes from the panel.
        ASSERT_EQ(saveInstance(instance.get()), block);
        EXPECT_NE(
            run(instance.get(), viewEverything(static_cast<int>(settings.keys.size())) + "ok\n"),
            0);
        EXPECT_EQ(saveInstance(instance.get()), block);
        // One damaged case is enough to report; the remaining cases would add noise.
        if (HasFailure()) break;
    }
}

// What a control covers on the panel: its label and area, and the text an
// information field shows, however long.
int textEnd(const host::toolkit::Control &control) {
    // Zeroed first, so the text is an empty string if getValue writes nothing.
    char text[64] = {};
    ControlValue value{valueKindText, {}};
    value.value.text.buffer = text;
    value.value.text.length = sizeof text;
    control.getValue(value);
    // Measured from the area's left edge and not cut off at its right edge, so the result can lie
    // beyond the control's own box.
    return control.area().x + control.measure(text).width;
}

host::toolkit::Rect coverOf(const host::toolkit::Control &control) {
    host::toolkit::Rect box = control.bounds();
    // Widens the box when the text runs past it and never narrows it. A box at x 100 that is 40
    // wide, with text ending at 160, becomes 60 wide.
    if (control.type() == "InfoControl") box.width = std::max(box.width, textEnd(control) - box.x);
    return box;
}

bool overlap(const host::toolkit::Rect &a, const host::toolkit::Rect &b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// The index tells apart controls that share a label or have none.
std::string describe(const host::toolkit::Control &control, int index) {
    const host::toolkit::Rect b = coverOf(control);
    return control.type() + " \"" + control.label() + "\" #" + std::to_string(index) + " at " +
           std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.width) + "x" +
           std::to_string(b.height);
}

// The columns of the key display's row that change when it is hidden.
std::vector<int> keyDisplayColumns(PanelHandle panel, host::toolkit::Control &info) {
    // Compares two pictures of the same panel, with and without the control. Pixels that another
    // control paints over look the same in both, so a column counts only where the text can really
    // be seen.
    const host::Image shown = host::toolkit::snapshotOf(*panel);
    info.visibility = host::toolkit::Visibility::hidden;
    const host::Image hidden = host::toolkit::snapshotOf(*panel);
    // Restored before returning, because the caller goes on using the panel and gathers its
    // visible controls again on the second pass.
    info.visibility = host::toolkit::Visibility::shown;
    std::vector<int> columns;
    const host::toolkit::Rect row = info.bounds();
    // Scans the full width of the image and not just the control's box, so that text running past
    // the box is found too. Only the rows are limited to the control.
    for (int x = 0; x < shown.width; ++x)
        for (int y = row.y; y < row.bottom(); ++y)
            if (at(shown, x, y) != at(hidden, x, y)) {
                columns.push_back(x);
                // Leaves the row loop after the first difference, so each column is listed once
                // and in ascending order. The caller relies on this for front, back and the gap
                // check.
                break;
            }
    return columns;
}

TEST_F(SessionTest, NoTwoControlsOverlapAndTheKeyDisplayShowsWholeAtAnyKeyCount) {
    // The counts give key numbers of one, two, three and four digits. 1024 is the largest count a
    // block may hold, since the decoder refuses 1025.
    for (int keys : {1, 11, 101, 1024}) {
        for (int edit : {0, 1}) {
            SCOPED_TRACE(std::to_string(keys) + " keys, edit " + std::to_string(edit));
            Instance instance;
            ASSERT_EQ(loadInstance(instance.get(),
                                   format::encodeBlock(test::sampleSettings(keys, {}), {})),
                      0);
            // The choice of spectrum outlives the opening that makes it.
            runAsWritten(instance.get(), "click \"Edit\" item " + std::to_string(edit) + "\nok\n");
            // Set inside the callback and checked after the run. Without it, a callback that was
            // never called would let the test pass without looking at anything.
            bool looked = false;
            // The callback holds references to locals of this loop, so it has to be removed before
            // they go out of scope. An ASSERT inside it leaves only the callback, and the
            // HasFailure check further down then ends the test.
            observeOpen([&](PanelHandle panel) {
                looked = true;
                host::toolkit::Control *next = panel->find(">", 0);
                host::toolkit::Control *info = panel->find("Key No.", 0);
                ASSERT_NE(next, nullptr);
                ASSERT_NE(info, nullptr);
                // At the first key and at the last, whose number is the widest.
                for (int pass = 0; pass < 2; ++pass) {
                    // Keeps the index in the panel's full list, so a failure message names the
                    // same number whatever is hidden. The pointers stay owned by the panel.
                    std::vector<std::pair<int, host::toolkit::Control *>> shown;
                    for (std::size_t i = 0; i < panel->controls.size(); ++i)
                        if (!panel->controls[i]->hidden())
                            shown.emplace_back(static_cast<int>(i), panel->controls[i].get());
                    // Starting b after a compares each pair once and no control with itself.
                    for (std::size_t a = 0; a < shown.size(); ++a)
                        for (std::size_t b = a + 1; b < shown.size(); ++b)
                            EXPECT_FALSE(
                                overlap(coverOf(*shown[a].second), coverOf(*shown[b].second)))
                                << describe(*shown[a].second, shown[a].first) << " and "
                                << describe(*shown[b].second, shown[b].first);
                    const std::vector<int> columns = keyDisplayColumns(panel, *info);
                    // Fatal, because front and back of an empty vector are undefined.
                    ASSERT_FALSE(columns.empty());
                    EXPECT_LE(columns.front(), info->x + 2) << "the label's first letter";
                    // Together with the first-letter check this proves that both ends are visible.
                    // The few pixels of tolerance leave room for blank columns around the glyphs.
                    EXPECT_GE(columns.back(), textEnd(*info) - 3) << "the last digit";
                    // Catches something drawn over the middle of the text: the normal space
                    // between characters stays within 8 columns, a covered stretch does not.
                    for (std::size_t i = 1; i < columns.size(); ++i)
                        EXPECT_LE(columns[i] - columns[i - 1], 8) << "a gap at " << columns[i];
                    // After the first pass, keys - 1 presses lead from the first key to the last:
                    // 1023 presses for 1024 keys and none for a single key, where both passes see
                    // the same display.
                    if (pass == 0)
                        for (int k = 1; k < keys; ++k) {
                            // Pressed and released at the same spot just inside the button, which
                            // makes a complete click.
                            const host::toolkit::Rect box = next->area();
                            next->press(box.x + 2, box.y + 2, 1);
                            next->release(box.x + 2, box.y + 2);
                        }
                }
            });
            runAsWritten(instance.get(), "cancel\n");
            observeOpen({});
            EXPECT_TRUE(looked);
            if (HasFailure()) return;
        }
    }
}

TEST_F(SessionTest, ATabSwitchStoresTheChannelItLeaves) {
    Instance instance;
    // Types 30 on tab 0, then 55 and Invert on tab 4, and goes back before OK. Each value must
    // land in the channel whose tab was showing when it was entered, and the Invert set on tab 4
    // must not reach channel 0.
    const std::string script = typeInto("\"Edge Opacity (%)\"", "30") + "click " + tabs(4) + "\n" +
                               typeInto("\"Edge Opacity (%)\"", "55") + "click \"Invert\"\n" +
                               "click " + tabs(0) + "\n" + "ok\n";
    run(instance.get(), script);
    const ShaderInstance &record = recordOf(instance.get());
    EXPECT_EQ(record.settings.edgeOpacity[0], 30);
    EXPECT_EQ(record.settings.edgeOpacity[4], 55);
    EXPECT_EQ(record.settings.edgeInvert[4], 1);
    EXPECT_EQ(record.settings.edgeInvert[0], 0);
}

TEST_F(SessionTest, TheCanvasShowsTheGradientAndItsMarkers) {
    Instance instance;
    // Three pictures from one opening: the starting gradient, then point 5 switched off and point
    // 0 moved to 50, then point 0 switched off as well so that no point is left.
    const std::string script = "snapshot " + file("two.png") + "\n" + "click " + point(5, active) +
                               "\n" + typeInto(point(0, position), "50") + "snapshot " +
                               file("fifty.png") + "\n" + "click " + point(0, active) + "\n" +
                               "snapshot " + file("none.png") + "\ncancel\n";
    run(instance.get(), script);

    // Red at 100, blue at 0: row g is (255 - g, 0, g).
    const host::Image two = readPicture(file("two.png"));
    // Row 64, for example, must be (191, 0, 64).
    for (int g : {0, 1, 64, 128, 254, 255})
        EXPECT_EQ(at(two, canvasX + 16, canvasY + g), (Rgb{255 - g, 0, g})) << g;
    // Sampled at the tip of the marker in row 0, with the empty strip sampled 100 rows lower. All
    // later marker checks compare with these two colours, so they must differ first.
    const Rgb marker = at(two, canvasX - 4, canvasY);
    const Rgb strip = at(two, canvasX - 4, canvasY + 100);
    EXPECT_NE(marker, strip);
    // A triangle pointing right: one pixel at the tip, nine at the base.
    EXPECT_EQ(at(two, canvasX - 4, canvasY + 1), strip);
    // Column canvasX - 8 is the base of the triangle, four rows above and four below the tip's
    // row. The row after that is strip again.
    for (int dy = -4; dy <= 4; ++dy)
        EXPECT_EQ(at(two, canvasX - 8, canvasY + dy), marker) << dy;
    EXPECT_EQ(at(two, canvasX - 8, canvasY + 5), strip);
    EXPECT_EQ(at(two, canvasX - 4, canvasY + 255), marker);

    // One active point at 50: every row its colour, its marker at row 128.
    const host::Image fifty = readPicture(file("fifty.png"));
    // With a single active point there is nothing to blend with, so the rows above and below its
    // position take the same colour.
    for (int g : {0, 127, 128, 255})
        EXPECT_EQ(at(fifty, canvasX + 5, canvasY + g), (Rgb{255, 0, 0})) << g;
    // Position 100 is row 0 and position 0 is row 255, so 50 falls at 127.5, and the marker is
    // expected on row 128 and not on 127.
    EXPECT_EQ(at(fifty, canvasX - 4, canvasY + 128), marker);
    EXPECT_EQ(at(fifty, canvasX - 4, canvasY + 127), strip);
    EXPECT_EQ(at(fifty, canvasX - 4, canvasY), strip);

    // No active point: black, no marker.
    const host::Image none = readPicture(file("none.png"));
    for (int g : {0, 128, 255})
        EXPECT_EQ(at(none, canvasX + 31, canvasY + g), (Rgb{0, 0, 0})) << g;
    // The range takes in the whole base of a marker at either end: four rows above row 0 and four
    // below row 255. It is fatal so that one leftover marker does not report many rows.
    for (int y = canvasY - 4; y < canvasY + 260; ++y)
        ASSERT_EQ(at(none, canvasX - 8, y), strip) << y;
}

TEST_F(SessionTest, ThePointRowsShowTheControlsOfTheSpectrumKind) {
    Instance instance;
    // Spectrum 0 in RGB, then HSV, then the alpha spectrum of Color with point 0 active.
    const std::string script = "snapshot " + file("rgb.png") + "\n" +
                               "click \"Color Mode\" item 1\n" + "snapshot " + file("hsv.png") +
                               "\n" + "click \"Edit\" item 1\n" + "click " + point(0, active) +
                               "\n" + "snapshot " + file("alpha.png") + "\ncancel\n";
    run(instance.get(), script);
    const host::Image rgb = readPicture(file("rgb.png"));
    const host::Image hsv = readPicture(file("hsv.png"));
    const host::Image alpha = readPicture(file("alpha.png"));
    // A spot taken as empty panel, used as the reference for the place where a hidden control must
    // leave nothing.
    const Rgb background = at(rgb, 630, 300);
    // The swatch of point 0 (white) shows only on a value spectrum.
    const int swatchX = 176 + 20, swatchY = 181 + 7;
    EXPECT_EQ(at(alpha, swatchX, swatchY), (Rgb{255, 255, 255}));
    EXPECT_NE(at(rgb, swatchX, swatchY), (Rgb{255, 255, 255}));
    // The colour fields differ between RGB (255 0 0) and HSV; both hidden on alpha.
    bool differ = false;
    // Stops at the first pixel that differs along one row through the colour fields. One is enough
    // to prove that the fields changed with the mode.
    for (int x = 170; x < 280 && !differ; ++x)
        differ = at(rgb, x, 189) != at(hsv, x, 189);
    EXPECT_TRUE(differ);
    // Color Mode is hidden on the alpha spectrum: its place is plain background.
    for (int x = 360; x < 520; x += 4)
        EXPECT_EQ(at(alpha, x, 158), background) << x;
    // An inactive point's position field is ghosted, an active one's is not.
    EXPECT_NE(at(rgb, 90, 189), at(rgb, 90, 219));
}

TEST_F(SessionTest, TheKeyBar) {
    // Key i is tagged 10 + i in position 0 of spectrum 11, typed as it is
    // added (a ghosted field takes no typing: the point is made active first);
    // then the first key is made current, as the case table starts.
    for (const test::KeyBarCase &c : test::keyBarCases) {
        SCOPED_TRACE(c.name);
        // Item 5 of the first unlabelled control with item 1 of Edit selects spectrum 5 * 2 + 1 =
        // 11, the one whose positions are read back below.
        std::string steps = "click \"\" 0 item 5\nclick \"Edit\" item 1\nclick " +
                            point(0, active) + "\n" + typeInto(point(0, position), "10");
        // Starts at 1 because the first key has its tag already. With three keys the typed
        // positions are 10, 11 and 12.
        for (int i = 1; i < c.keys; ++i)
            steps += "click \"Add Key\"\n" + typeInto(point(0, position), std::to_string(10 + i));
        // The key added last is current after the loop above, so keys - 1 presses lead back to the
        // first.
        for (int i = 1; i < c.keys; ++i)
            steps += "click \"<\"\n";
        for (const char *label : c.presses)
            steps += std::string("click \"") + label + "\"\n";
        Instance instance;
        run(instance.get(), steps + "ok\n");
        const ShaderInstance &record = recordOf(instance.get());
        std::vector<int> tags;
        // Subtracting 10 turns each position back into the key's original index. Starting from
        // three keys, a result of 0, 2 would mean that the middle one was deleted.
        for (int i = 0; i < record.settings.morphKeyCount; ++i)
            tags.push_back(record.settings.morphKeys[i]->positions[11][0] - 10);
        EXPECT_EQ(tags, c.tags);
    }
}

TEST_F(SessionTest, EnvelopeButtonResults) {
    for (const test::EnvelopeResultCase &c : test::envelopeResultCases) {
        SCOPED_TRACE(c.name);
        Instance instance;
        ShaderInstance &record = recordOf(instance.get());
        if (c.existing) {
            int32_t word = 0;
            // Channel 3 of the texture opacity group is the slot that the script reaches with tab
            // 3 and the first E button. The two must be kept in step.
            envelopeOf(record.settings, groupTextureOpacity, 3).envelope =
                host::envelopeService().create(&word);
            test::testHost().envelopes.addKey(
                envelopeOf(record.settings, groupTextureOpacity, 3).envelope,
                {.time = 0, .value = test::heldValue});
        }
        // Drops an edit that an earlier case may have left unused, which would otherwise answer
        // this case's click.
        host::clearScriptedEdits();
        host::queueScriptedEdit(editTo(test::editedValue, c.result));
        run(instance.get(), "click " + tabs(3) + "\nclick \"E\" 0\nok\n");
        void *envelope = envelopeOf(record.settings, groupTextureOpacity, 3).envelope;
        // Compares presence only, since a case may expect no envelope at all. The value is looked
        // at only when there is one.
        ASSERT_EQ(envelope != nullptr, c.kept);
        if (envelope != nullptr) {
            EXPECT_EQ(valueOf(envelope), c.value);
        }
    }
}

TEST_F(SessionTest, SaveNamesAndLoadPaths) {
    Instance instance;
    const std::string folder = file("");
    // A name containing ".tnx" is kept as typed, even with more text after it, and any other gets
    // the extension. The match is case-sensitive, so "blue.Tnx" becomes "blue.Tnx.tnx". The files
    // stay on disk although the panel is cancelled.
    run(instance.get(), chooseFile("Save", file("red")) + chooseFile("Save", file("red.tnx.old")) +
                            chooseFile("Save", file("blue.Tnx")) + "cancel\n");
    EXPECT_TRUE(std::filesystem::exists(file("red.tnx")));
    EXPECT_TRUE(std::filesystem::exists(file("red.tnx.old")));
    EXPECT_TRUE(std::filesystem::exists(file("blue.Tnx.tnx")));
    EXPECT_EQ(std::filesystem::file_size(file("red.tnx")), 945u);

    // A damaged preset is reported, in a box over the panel that the script
    // closes with ok, and loads nothing; a missing one is not reported.
    std::vector<char> bytes(600);
    // Copies the first 600 of the file's 945 bytes, which makes a preset that starts correctly and
    // ends early.
    std::ifstream(file("red.tnx"), std::ios::binary).read(bytes.data(), 600);
    // The stream is a temporary, so it is closed at the end of this statement and the file is
    // complete before the panel reads it.
    std::ofstream(file("short.tnx"), std::ios::binary).write(bytes.data(), 600);
    std::vector<std::string> titles;
    observeOpen([&](PanelHandle panel) { titles.push_back(panel->title); });
    // The first ok closes the message box and the last one closes the panel. The missing file gets
    // no such step, so a box appearing there would upset the sequence.
    run(instance.get(), chooseFile("Load", file("short.tnx")) + "ok\n" +
                            chooseFile("Load", file("missing.tnx")) + "ok\n");
    observeOpen({});
    ASSERT_EQ(test::testHost().messages.recorded().size(), 1u);
    EXPECT_NE(test::testHost().messages.recorded()[0].line2.find("short.tnx"), std::string::npos);
    // Every window in the order it opened: the panel, the first requester, the message box, and
    // the second requester with no box after it.
    EXPECT_EQ(titles, (std::vector<std::string>{"Tintaro", "Load",
                                                "Tintaro: the preset was not loaded", "Load"}));
    EXPECT_EQ(recordOf(instance.get()).settings.morphKeyCount, 1);
}

TEST_F(SessionTest, LoadingATextFileSaysSoAndASaveThenLeavesItAlone) {
    // The name contains ".tnx", so Save would use it unchanged. If Save offered this path after
    // the failed Load, accepting it would overwrite the notes.
    const std::string notes = file("notes.tnx.txt");
    std::ofstream(notes) << "shopping: milk, eggs\n";
    Instance instance;
    // Saves once to give the panel a good path, then fails to load the notes and closes the
    // message. The second Save takes the offered name without typing one, and the last ok closes
    // the panel.
    run(instance.get(), chooseFile("Save", file("first")) + chooseFile("Load", notes) + "ok\n" +
                            "click \"Save\"\nok\n" + "ok\n");
    ASSERT_EQ(test::testHost().messages.recorded().size(), 1u);
    EXPECT_EQ(test::testHost().messages.recorded()[0].line2, notes + ": not a Tintaro preset");
    std::ifstream in(notes);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "shopping: milk, eggs\n")
        << "the Save accepted as offered must not replace the text file";
}

TEST_F(SessionTest, APresetRoundTripThroughSaveAndLoad) {
    Instance instance;
    host::queueScriptedEdit(editTo(0.25, host::scriptedKeepResult));
    // Changes a mode, an opacity, a threshold, the keys, an envelope and the link role, so that
    // each kind of stored data has something to lose on the way through the file.
    const std::string edits =
        "click \"Composite Mode\" item 9\n" + typeInto("\"Edge Opacity (%)\"", "50") +
        typeInto("\"Edge Threshold\"", "0.5") + "click \"Add Key\"\n" +
        typeInto(point(0, position), "33") + "click \"E\" 1\n" + "click \"\" 1 item 1\n"; // Slave
    // The preset is written and the panel then accepted without further edits, so the file and the
    // instance describe the same state.
    run(instance.get(), edits + chooseFile("Save", file("look")) + "ok\n");
    const std::vector<uint8_t> saved = saveInstance(instance.get());

    Instance fresh;
    run(fresh.get(), chooseFile("Load", file("look.tnx")) + "ok\n");

    // Compares whole saved blocks, so it also covers the envelope data and the second key.
    EXPECT_EQ(saveInstance(fresh.get()), saved);
    // Equal blocks alone would not show that the link role was ever changed; this check does.
    EXPECT_EQ(recordOf(fresh.get()).settings.linkRole, roleSlave);
}

TEST_F(SessionTest, NothingLeaksAcrossAThousandOpenings) {
    Instance instance;
    // Answers every click on E without a queued edit, which a thousand openings would otherwise
    // need.
    test::testHost().envelopes.setEditor(
        [](void *, EnvelopeDescriptor *) { return host::scriptedKeepResult; });
    for (int i = 0; i < 1000; ++i) {
        // The pattern repeats every six openings: an Add Key is accepted at 0 and cancelled at 3,
        // and Del Key is accepted at 2 and 4 and cancelled at 1 and 5. The committed count goes 1,
        // 2, 1 and stays at 1, so deleting the last remaining key is tried again and again.
        const bool ok = i % 2 == 0;
        const std::string steps = i % 3 == 0 ? "click \"Add Key\"\nclick \"E\" 0\n"
                                             : "click \"Del Key\"\nclick \"E\" 0\n";
        EXPECT_EQ(runAsWritten(instance.get(), steps + (ok ? "ok\n" : "cancel\n")), ok ? 1 : 0);
        if (HasFailure()) break;
    }
    // Puts the scripted editor back, as the host is shared with other tests. A failure in the loop
    // only breaks out of it, so this line is still reached.
    test::testHost().envelopes.setEditor(host::scriptedEditor);
    const ShaderInstance &record = recordOf(instance.get());
    EXPECT_GE(record.settings.morphKeyCount, 1);
    // The instance holds at most its one envelope; LeakSanitizer checks the keys.
    EXPECT_LE(test::testHost().envelopes.liveCount(), envelopesBefore_ + 1);
}

} // namespace
} // namespace tintaro::test
