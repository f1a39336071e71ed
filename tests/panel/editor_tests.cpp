// The spectrum editor: what the canvas draws, and what each row handler
// stores in the working copy's current key.
#include <algorithm>

#include "panel/panel_state.h"
#include "render/composite.h"
#include "tests/panel/panel_fixture.h"

namespace tintaro::test {
namespace {

// Top left corner of the canvas in panel coordinates. The markers are drawn to the left of it.
constexpr int32_t canvasX = 30, canvasY = 140;

class EditorTest : public PanelTest {
  protected:
    // The canvas as drawn by the last redraw: its row boxes and marker lines.
    struct Canvas {
        std::vector<DrawOp> rows, lines, boxes;
    };
    // Calls the canvas's own draw callback on an emptied log, so operations from opening the panel
    // are not counted. Splitting by kind keeps the drawing order within each list, which the index
    // checks rely on.
    Canvas redrawCanvas() {
        toolkit.ops.clear();
        FakeControl &canvas = toolkit.ofType("CanvasControl");
        canvas.onDraw(&canvas);
        Canvas drawn;
        for (const DrawOp &op : toolkit.ops) {
            if (op.kind == DrawOp::rgbBox) drawn.rows.push_back(op);
            if (op.kind == DrawOp::line) drawn.lines.push_back(op);
            if (op.kind == DrawOp::box) drawn.boxes.push_back(op);
        }
        return drawn;
    }
    // Writes point p of spectrum s straight into the key, bypassing the row handlers. Nothing is
    // redrawn until the test asks for it.
    static void setPoint(MorphKey &key, int s, int p, uint8_t position, uint8_t r, uint8_t g,
                         uint8_t b, uint8_t active = 1) {
        key.positions[s][p] = position;
        key.colors[s][p][0] = r;
        key.colors[s][p][1] = g;
        key.colors[s][p][2] = b;
        key.active[s][p] = active;
    }
};

TEST_F(EditorTest, TwoPointsDrawTheInterpolatedRowsAndTwoMarkers) {
    ShaderInstance &instance = newInstance();
    runPanel(instance, 0, [&] {
        const Canvas canvas = redrawCanvas(); // blue at 0, red at 100
        EXPECT_EQ(canvas.rows.size(), 256u);
        // Positions run upwards: 100 is row 0 and 0 is row 255. Row 51, for example, is a fifth of
        // the way from red to blue, so red is 255 * 204 / 255 = 204 and blue is 51.
        for (int g = 0; g < 256; ++g) {
            const DrawOp &row = canvas.rows[g];
            ASSERT_EQ(row.y, canvasY + g);
            ASSERT_EQ(row.x, canvasX);
            ASSERT_EQ(row.width, 32);
            ASSERT_EQ(row.height, 1);
            EXPECT_EQ(row.r, 255 * (255 - g) / 255);
            EXPECT_EQ(row.g, 0);
            EXPECT_EQ(row.b, 255 * g / 255);
        }
        ASSERT_EQ(canvas.boxes.size(), 1u); // the cleared marker strip
        EXPECT_EQ(canvas.boxes[0].color, colorBackground);
        // The strip spans x 22 to 26 and y 136 to 401. That covers the markers even at the two
        // ends, where they reach four pixels above the first row and below the last, so old ones
        // are wiped.
        EXPECT_EQ(canvas.boxes[0].x, canvasX - 8);
        EXPECT_EQ(canvas.boxes[0].y, canvasY - 4);
        EXPECT_EQ(canvas.boxes[0].width, 5);
        EXPECT_EQ(canvas.boxes[0].height, 266);
        // Point 0 (top) then point 5 (bottom): five lines each, a triangle pointing right.
        ASSERT_EQ(canvas.lines.size(), 10u);
        // Line d is vertical at x = 26 - d and runs from d above the point's row to d below it. At
        // d = 0 it is the tip beside the canvas, and at d = 4 it is the nine pixel base at x = 22.
        for (int d = 0; d <= 4; ++d) {
            EXPECT_EQ(canvas.lines[d].x, canvasX - 4 - d);
            EXPECT_EQ(canvas.lines[d].y, canvasY - d);
            EXPECT_EQ(canvas.lines[d].y2, canvasY + d);
            EXPECT_EQ(canvas.lines[5 + d].y, canvasY + 255 - d);
            EXPECT_EQ(canvas.lines[d].color, colorText);
        }
    });
}

TEST_F(EditorTest, NoActivePointIsABlackBoxWithoutMarkersOnEitherKind) {
    for (int alpha = 0; alpha < 2; ++alpha) {
        ShaderInstance &instance = newInstance();
        // A new key has just points 0 and 5 active in this spectrum, so clearing both leaves
        // nothing to interpolate.
        instance.settings.morphKeys[0]->active[0][0] =
            instance.settings.morphKeys[0]->active[0][5] = 0;
        panel::state.editAlpha = alpha;
        runPanel(instance, 0, [&] {
            const Canvas canvas = redrawCanvas();
            // The empty case is a single box over the full height, not 256 black rows.
            ASSERT_EQ(canvas.rows.size(), 1u);
            EXPECT_EQ(canvas.rows[0].r + canvas.rows[0].g + canvas.rows[0].b, 0);
            EXPECT_EQ(canvas.rows[0].height, 256);
            EXPECT_TRUE(canvas.lines.empty());
            // The marker strip is still cleared, so markers of points that were just switched off
            // do not stay on screen.
            EXPECT_EQ(canvas.boxes.size(), 1u);
        });
    }
}

TEST_F(EditorTest, APointAtFiftySitsAtRow128AndEqualPositionsFollowTheTableOrder) {
    ShaderInstance &instance = newInstance();
    MorphKey &key = *instance.settings.morphKeys[0];
    // With one active point there is no neighbour to blend with, so its colour fills the canvas
    // from top to bottom.
    key.active[0][0] = key.active[0][5] = 0;
    setPoint(key, 0, 3, 50, 10, 20, 30);
    runPanel(instance, 0, [&] {
        Canvas canvas = redrawCanvas();
        EXPECT_TRUE(std::all_of(canvas.rows.begin(), canvas.rows.end(),
                                [](const DrawOp &r) { return r.r == 10 && r.b == 30; }));
        ASSERT_EQ(canvas.lines.size(), 5u);
        // Row 255 - 50 * 255 / 100. The integer division gives 127, hence 128.
        EXPECT_EQ(canvas.lines[0].y, canvasY + 128);
        // Points 1 and 4 at 60: the one the ordering puts first lies above the step.
        setPoint(work().morphKeys[0][0], 0, 1, 60, 200, 0, 0);
        setPoint(work().morphKeys[0][0], 0, 4, 60, 0, 200, 0);
        canvas = redrawCanvas();
        // 60 * 255 / 100 is 153, so the step is at row 102. Row 101 still has point 1's red and
        // row 102 starts with point 4's green.
        const int step = 255 - 60 * 255 / 100;
        EXPECT_EQ(canvas.rows[step - 1].r, 200); // point 1 first, as in the table
        EXPECT_EQ(canvas.rows[step].g, 200);
    });
}

TEST_F(EditorTest, RowHandlersStoreIntoTheCurrentKey) {
    ShaderInstance &instance = newInstance();
    runPanel(instance, 0, [&] {
        row(1, position).fire(33);
        EXPECT_EQ(work().morphKeys[0]->positions[0][1], 33);
        row(1, rgb).fireTriple(1, 2, 3);
        EXPECT_EQ(work().morphKeys[0]->colors[0][1][2], 3);
        // Both colour controls exist at once, so each handler has to check the mode. The red
        // stored by the RGB control must still be 1.
        row(1, hsv).fireTriple(100, 200, 250); // ignored in RGB mode
        EXPECT_EQ(work().morphKeys[0]->colors[0][1][0], 1);

        control("Color Mode").fire(1);
        row(1, rgb).fireTriple(9, 9, 9); // ignored in HSV mode
        EXPECT_EQ(work().morphKeys[0]->colors[0][1][0], 1);
        row(1, hsv).fireTriple(100, 200, 250);
        // hsvToRgb converts in place: after the call h, s and v hold red, green and blue.
        int32_t h = 100, s = 200, v = 250;
        hsvToRgb(h, s, v);
        EXPECT_EQ(work().morphKeys[0]->colors[0][1][0], h);
        EXPECT_EQ(work().morphKeys[0]->colors[0][1][1], s);
        EXPECT_EQ(work().morphKeys[0]->colors[0][1][2], v);

        // The unlabelled control selects the spectrum, so from here on the handlers write to index
        // 4 instead of 0.
        control("").fire(4); // Reflectivity: a value spectrum
        // Emptied so that the first operation in the log is the swatch redrawn by the value
        // handler.
        toolkit.ops.clear();
        row(2, value).fire(200);
        const uint8_t *grey = work().morphKeys[0]->colors[4][2];
        // A value spectrum stores its single number in all three channels, 3 * 200 = 600.
        EXPECT_EQ(grey[0] + grey[1] + grey[2], 600);
        const DrawOp &swatch = toolkit.ops.front();
        EXPECT_EQ(swatch.kind, DrawOp::rgbBox);
        EXPECT_EQ(swatch.r + swatch.g + swatch.b, 600);
        // Rows are 30 pixels apart, so the swatch of row 2 lies 60 below that of row 0.
        EXPECT_EQ(swatch.y, 181 + 60);
        EXPECT_EQ(swatch.width, 46);
        EXPECT_EQ(swatch.height, 15);
    });
}

TEST_F(EditorTest, UnderDynamicMorphTheActiveFlagIsSharedByEveryKey) {
    for (int dynamic = 0; dynamic < 2; ++dynamic) {
        SCOPED_TRACE(dynamic);
        ShaderInstance &instance = newInstance();
        instance.settings.dynamicMorph = dynamic;
        runPanel(instance, 0, [&] {
            control("").fire(4);
            // Switched on before any key is added, so the added key 1 starts with the point active
            // too. The pass without dynamic morph depends on that when it expects 1.
            row(2, active).fire(1);
            control("Add Key").fire(0);
            control("Add Key").fire(0);
            // After two additions key 2 is the current one, so this position and the flag below
            // are stored there.
            row(2, position).fire(77); // key 2 differs in position
            row(2, active).fire(0);
            EXPECT_EQ(work().morphKeys[0]->active[4][2], dynamic ? 0 : 1);
            EXPECT_EQ(work().morphKeys[1]->active[4][2], dynamic ? 0 : 1);
            EXPECT_EQ(work().morphKeys[2]->active[4][2], 0);
            // Only the flag is shared: in both passes the position stays with its key, 60 in key 0
            // and 77 in key 2.
            EXPECT_EQ(work().morphKeys[0]->positions[4][2], 60);
            EXPECT_EQ(work().morphKeys[2]->positions[4][2], 77);
            EXPECT_EQ(row(2, position).lastShownMode(), drawGhosted);
            EXPECT_EQ(row(2, value).lastShownMode(), drawGhosted);
            EXPECT_EQ(row(2, swatch).lastShownMode(), drawGhosted);
            // -1 means the checkbox was never given a mode other than refresh. It has to stay
            // usable, or the point could not be switched on again.
            EXPECT_EQ(row(2, active).lastShownMode(), -1);
        });
    }
}

} // namespace
} // namespace tintaro::test
