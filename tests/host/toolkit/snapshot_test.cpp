// What the panel looks like: pixel probes in snapshots and the recorder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/toolkit/painter.h"
#include "host/toolkit/panel.h"
#include "host/toolkit/toolkit.h"
#include "tests/host/toolkit/sample_panel.h"
#include "tests/support/drawing_recorder.h"

namespace {

using namespace tintaro::test;
using namespace tintaro::host;
using toolkit::Panel;
using toolkit::Rect;
using toolkit::Rgb;

// Reads the first three bytes of the pixel as red, green and blue, so a probe compares a whole
// colour at once. It checks no bounds itself: callers pass coordinates that lie inside the image.
Rgb at(const Image &image, int x, int y) {
    const uint8_t *p = image.pixel(x, y);
    return {p[0], p[1], p[2]};
}

// The pixels of box, row by row.
std::vector<uint8_t> crop(const Image &image, Rect box) {
    // Three bytes go in for each pixel, so a 60 by 16 box gives 2880 bytes. The right and bottom
    // edges are left out, and two crops are equal only if their sizes agree as well.
    std::vector<uint8_t> pixels;
    for (int y = box.y; y < box.bottom(); ++y)
        for (int x = box.x; x < box.right(); ++x)
            pixels.insert(pixels.end(), image.pixel(x, y), image.pixel(x, y) + 3);
    return pixels;
}

// The whole control, including parts such as a slider's number field that lie outside its track.
Rect boundsOf(PanelControl *control) { return toolkit::Control::from(control)->bounds(); }

// GoogleTest builds a new fixture for each test, so values and draw states set on the sample panel
// in one test do not carry over to the next.
class Snapshots : public ::testing::Test {
  protected:
    SamplePanel sample;
};

TEST_F(Snapshots, AnOddValueIsDrawnAsTheNearestOneShown) {
    // A flag of 2, a tab or item past the last, a slider past its end.
    setInteger(sample.check, 2);
    setInteger(sample.toggle, 2);
    setInteger(sample.slider, 150);
    setInteger(sample.tabs, 9);
    setInteger(sample.popup, -4);
    // This image must be taken before the values below replace the odd ones. Each odd value is
    // then paired with the nearest one in range: 9 becomes tab 2, -4 becomes item 0, 150 becomes
    // 100.
    const Image odd = tintaro::test::session().snapshot(sample.panel);
    setInteger(sample.check, 1);
    setInteger(sample.toggle, 1);
    setInteger(sample.slider, 100);
    setInteger(sample.tabs, 2);
    setInteger(sample.popup, 0);
    const Image shown = tintaro::test::session().snapshot(sample.panel);
    // The slider is left out here because its number field shows the raw value; only its track can
    // match, which is compared separately below.
    for (PanelControl *control : {sample.check, sample.toggle, sample.tabs, sample.popup})
        EXPECT_EQ(crop(odd, boundsOf(control)), crop(shown, boundsOf(control)));
    const Rect track = toolkit::Control::from(sample.slider)->itemBox(1);
    EXPECT_EQ(crop(odd, track), crop(shown, track)) << "the thumb at the end";
    EXPECT_NE(crop(odd, boundsOf(sample.slider)), crop(shown, boundsOf(sample.slider)))
        << "the number field says 150";
}

TEST_F(Snapshots, CoverTheClientAreaAndTheBar) {
    const Image image = tintaro::test::session().snapshot(sample.panel);
    EXPECT_EQ(image.width, 400);
    // The button bar lies below the client area, so client rows run from 0 to 229 and the bar
    // starts at row 230.
    EXPECT_EQ(image.height, 230 + Panel::barHeight);
}

TEST_F(Snapshots, AnRgbBoxIsExactlyItsColour) {
    const Image image = tintaro::test::session().snapshot(sample.panel);
    const int x0 = areaX(sample.canvas), y0 = areaY(sample.canvas);
    const Rgb expected{SamplePanel::canvasR, SamplePanel::canvasG, SamplePanel::canvasB};
    // The four corners and one inner point of a box 32 wide and 64 high. Offset 31 is the last
    // column inside, so the probe at 32 after the loop is the first one outside.
    for (auto [dx, dy] : {std::pair{0, 0}, {31, 0}, {0, 63}, {31, 63}, {16, 30}})
        EXPECT_EQ(at(image, x0 + dx, y0 + dy), expected) << dx << "," << dy;
    EXPECT_NE(at(image, x0 + 32, y0 + 10), expected) << "and no wider";
}

TEST_F(Snapshots, GhostedDiffersFromEnabledAndHiddenLeavesTheBackground) {
    for (PanelControl *control : {sample.check, sample.slider, sample.popup, sample.toggle,
                                  sample.rgb, sample.tabs, sample.real, sample.canvas}) {
        // Taken while the control is still shown, so that all the crops of this pass cover the
        // same pixels.
        const Rect box = boundsOf(control);
        const std::vector<uint8_t> enabled =
            crop(tintaro::test::session().snapshot(sample.panel), box);
        control->draw(control, drawGhosted);
        const std::vector<uint8_t> ghosted =
            crop(tintaro::test::session().snapshot(sample.panel), box);
        EXPECT_NE(enabled, ghosted) << toolkit::Control::from(control)->type();
        control->draw(control, drawHide);
        const Image hidden = tintaro::test::session().snapshot(sample.panel);
        for (int y = box.y; y < box.bottom(); ++y)
            for (int x = box.x; x < box.right(); ++x)
                ASSERT_EQ(at(hidden, x, y), toolkit::theme().background)
                    << toolkit::Control::from(control)->type() << " at " << x << "," << y;
        // Shows the control again, which also proves that ghosting and hiding left no trace: the
        // crop must equal the first one byte for byte.
        control->draw(control, drawEnabled);
        EXPECT_EQ(crop(tintaro::test::session().snapshot(sample.panel), box), enabled);
    }
}

TEST_F(Snapshots, TheModulesDrawingIsOnTheSameSurface) {
    // The plus sign turns the lambda into a plain function pointer, which the cast to void *
    // needs. That works only without captures, so the callback fetches the session itself.
    sample.services.setAttribute(
        sample.panel, panelDrawCallback, reinterpret_cast<void *>(+[](PanelHandle panel) {
            tintaro::test::session().services().drawBox(panel, 4099, 300, 200, 8, 8);
            tintaro::test::session().services().drawText(panel, "Hi", 4099, 340, 200);
        }));
    const Image image = tintaro::test::session().snapshot(sample.panel);
    EXPECT_EQ(at(image, 303, 203), toolkit::theme().text);
    // One pixel that differs from the background is enough, so the test does not depend on the
    // shapes of the glyphs.
    bool inked = false;
    for (int y = 200; y < 214; ++y)
        for (int x = 340; x < 356; ++x)
            inked = inked || at(image, x, y) != toolkit::theme().background;
    EXPECT_TRUE(inked) << "the text is drawn";
    EXPECT_EQ(at(image, areaX(sample.canvas) + 1, areaY(sample.canvas) + 1),
              (Rgb{SamplePanel::canvasR, SamplePanel::canvasG, SamplePanel::canvasB}));
}

TEST_F(Snapshots, BoxesStayOffTheButtonBar) {
    // Paints the panel, bar included, before the box goes on top. The image is then read straight
    // from the surface.
    tintaro::test::session().redraw(sample.panel);
    // The box reaches from -10 to 3990 both ways, far past the panel on every side. Pixel (399,
    // 229), the last of the client area, must turn red, while row 231 in the bar must not.
    sample.services.drawRgbBox(sample.panel, 255, 0, 0, -10, -10, 4000, 4000);
    const Image image = sample.panel->surface().toImage();
    EXPECT_EQ(at(image, 0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(at(image, 399, 229), (Rgb{255, 0, 0}));
    EXPECT_NE(at(image, 399, 231), (Rgb{255, 0, 0}));
}

// Text that is not UTF-8 (a file name, a module's label) is drawn with
// replacement marks, and nothing drawn after it is lost.
TEST(CairoBackend, BadTextSpoilsNothingDrawnAfterIt) {
    // One surface serves all the strings. A cairo context that has run into an error ignores later
    // drawing, so a failure on one string would also show in the passes after it.
    toolkit::CairoBackend surface(120, 40);
    const Rgb red{255, 0, 0}, ink{0, 0, 255};
    for (const char *text : {"a\xff", "\xc3(", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"}) {
        // Wipes the text and the red box of the pass before, so that each probe can only see what
        // this pass drew.
        surface.fillBox({0, 0, 0}, {0, 0, 120, 40});
        EXPECT_GT(surface.measure(text).width, 0) << text;
        surface.text(text, ink, 2, 2);
        // Drawn after the text and well away from it: the ink scan below stops at column 29 and
        // row 15, while this box starts at (100, 30).
        surface.fillBox(red, {100, 30, 5, 5});
        const Image image = surface.toImage();
        EXPECT_EQ(at(image, 102, 32), red) << text;
        bool inked = false;
        for (int y = 2; y < 16; ++y)
            for (int x = 2; x < 30; ++x)
                inked = inked || at(image, x, y) != Rgb{0, 0, 0};
        EXPECT_TRUE(inked) << "the text is drawn: " << text;
    }
}

// A file button's tooltip names its file in full; it shows where the
// pointer rests and goes with a press.
TEST_F(Snapshots, AFileButtonsTooltipShowsTheFullPath) {
    // The detour through .. checks that the tooltip gives an absolute path with such steps
    // resolved, not the text as it was set.
    setText(sample.file, "presets/../presets/warm.tnx");
    const toolkit::Control &file = *toolkit::Control::from(sample.file);
    const std::string full = (std::filesystem::current_path() / "presets" / "warm.tnx").string();
    EXPECT_EQ(file.tooltip(), full);
    EXPECT_EQ(toolkit::Control::from(sample.button)->tooltip(), "") << "a push button has none";
    const Image plain = tintaro::test::session().snapshot(sample.panel);
    const Rect a = file.area();
    sample.panel->hover(a.x + 4, a.y + 4);
    const Image tipped = tintaro::test::session().snapshot(sample.panel);
    // The tip lies below the button, or above it at the bottom of the panel.
    const Rect below{a.x, a.bottom() + 2, 60, 16}, above{a.x, a.y - 20, 60, 18};
    EXPECT_TRUE(crop(plain, below) != crop(tipped, below) ||
                crop(plain, above) != crop(tipped, above));
    sample.panel->mouseDown(a.x + 4, a.y + 4, 1);
    // Released outside the panel, so the press does not end on the button.
    sample.panel->mouseUp(-1, -1);
    // Both places are compared, since the test does not know on which side the tip was shown.
    EXPECT_EQ(crop(tintaro::test::session().snapshot(sample.panel), above), crop(plain, above))
        << "gone on a press";
    EXPECT_EQ(crop(tintaro::test::session().snapshot(sample.panel), below), crop(plain, below));
}

TEST_F(Snapshots, SaveAsPng) {
    const auto path = std::filesystem::temp_directory_path() / "toolkit_snapshot_test.png";
    const Result<void> saved = tintaro::test::session().saveSnapshot(sample.panel, path.string());
    ASSERT_TRUE(saved) << describe(saved.error());
    std::ifstream in(path, std::ios::binary);
    // Zeroed, so a file that is too short fails the comparison below instead of leaving stray
    // bytes in it.
    char signature[8] = {};
    in.read(signature, 8);
    // A PNG file starts with one non-text byte, followed by these three letters.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    std::filesystem::remove(path);
    const Result<void> refused =
        tintaro::test::session().saveSnapshot(sample.panel, "/nonexistent/dir/x.png");
    ASSERT_FALSE(refused);
    EXPECT_NE(describe(refused.error()).find("/nonexistent/dir/x.png"), std::string::npos);
}

TEST_F(Snapshots, ColourCodesAndBordersThroughTheRecorder) {
    DrawingRecorder recorder;
    tintaro::test::session().redirectDrawing(sample.panel, &recorder);
    PanelServices &s = sample.services;
    s.drawBox(sample.panel, colorBackground, 1, 2, 3, 4);
    s.drawLine(sample.panel, colorText, 5, 6, 7, 8);
    s.drawText(sample.panel, "Position", colorText, 100, 155);
    s.drawRgbBox(sample.panel, 300, -4, 128, 9, 9, 2, 2);
    const toolkit::Theme &t = toolkit::theme();
    // The cast keeps only the low eight bits, so a component that was not clamped would still be
    // caught: 300 would come out as 44, not 255, and -4 as 252, not 0.
    const auto rgb = [](const DrawOp &op) {
        return Rgb{static_cast<uint8_t>(op.r), static_cast<uint8_t>(op.g),
                   static_cast<uint8_t>(op.b)};
    };
    // A reference, so clearing it below empties the recorder itself between the steps.
    std::vector<DrawOp> &ops = recorder.ops;
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].kind, DrawOp::rgbBox);
    EXPECT_EQ(rgb(ops[0]), t.background);
    EXPECT_EQ((Rect{ops[0].x, ops[0].y, ops[0].width, ops[0].height}), (Rect{1, 2, 3, 4}));
    EXPECT_EQ(ops[1].kind, DrawOp::line);
    EXPECT_EQ(rgb(ops[1]), t.text);
    // Rect serves here only to compare four numbers at once; the last two are the line's end
    // point, not a size.
    EXPECT_EQ((Rect{ops[1].x, ops[1].y, ops[1].x2, ops[1].y2}), (Rect{5, 6, 7, 8}));
    EXPECT_EQ(ops[2].kind, DrawOp::text);
    EXPECT_EQ(rgb(ops[2]), t.text);
    EXPECT_EQ(ops[2].words, "Position");
    EXPECT_EQ(ops[2].x, 100);
    EXPECT_EQ(ops[2].y, 155);
    EXPECT_EQ(rgb(ops[3]), (Rgb{255, 0, 128})) << "components are clamped";

    ops.clear();
    s.drawBorder(sample.panel, borderRule, 0, 30, 640, 0);
    // A rule: one dark and one light line, the full width.
    ASSERT_EQ(ops.size(), 2u);
    // The recorder gets the full 640 although the client area is 400 wide, so these operations are
    // not clipped to the panel. The rule takes rows 30 and 31 even though the last argument is 0.
    EXPECT_EQ((Rect{ops[0].x, ops[0].y, ops[0].width, ops[0].height}), (Rect{0, 30, 640, 1}));
    EXPECT_EQ((Rect{ops[1].x, ops[1].y, ops[1].width, ops[1].height}), (Rect{0, 31, 640, 1}));
    EXPECT_NE(rgb(ops[0]), rgb(ops[1]));
    ops.clear();
    s.drawBorder(sample.panel, borderFrame, 175, 144, 370, 222);
    // Two outlines of four sides each.
    EXPECT_EQ(ops.size(), 8u) << "a frame of two outlines";

    // A full redraw through the recorder draws every control and the canvas.
    ops.clear();
    tintaro::test::session().redraw(sample.panel);
    const auto texts = std::count_if(ops.begin(), ops.end(), [](const DrawOp &op) {
        return op.kind == DrawOp::text && op.words == "Pick ";
    });
    EXPECT_EQ(texts, 1);
    // The panel belongs to the fixture and outlives the local recorder, so drawing must be turned
    // away from the recorder before the test ends.
    tintaro::test::session().redirectDrawing(sample.panel, nullptr);
}

} // namespace
