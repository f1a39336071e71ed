/*
 * Turns the edits made in the six point rows into bytes of the current morph key, and paints the
 * result. A handler finds its row by looking its control up in the panel's control arrays, stores
 * the new value in the key for the current spectrum, then calls drawSpectrumCanvas. That function
 * rebuilds the gradient from the key each time, so the stored bytes are the only source of the
 * picture. Everything works on the module-wide panel state, which must hold a working copy, a
 * toolkit and built controls before any of these functions runs.
 */
#include "panel/spectrum_editor.h"

#include "panel/panel_state.h"
#include "render/composite.h"
#include "rules/spectrum_table.h"

namespace tintaro::panel {

namespace {

constexpr int32_t canvasWidth = 32;
constexpr int32_t swatchWidth = 46, swatchHeight = 15;
constexpr int32_t markerReach = 4; // a marker is nine rows tall at its base

// The row of a point: its table entry, entry 255 at the top.
int32_t rowOf(uint8_t position) { return tableSize - 1 - tableEntry(position); }

// The row p of a control in one of the six-element arrays; -1 when it is none.
int rowIndex(PanelControl *const (&row)[pointCount], const PanelControl *control) {
    for (int p = 0; p < pointCount; ++p)
        if (row[p] == control) return p;
    // Callers take -1 as a reason to do nothing, so a control from another array changes no point.
    return -1;
}

void areaOrigin(PanelControl *control, int32_t &x, int32_t &y) {
    ControlValue value{valueKindInteger, {}};
    control->get(control, tagAreaX, &value);
    x = static_cast<int32_t>(value.value.integer);
    // Cleared so that the x just read cannot pass for y.
    value.value.integer = 0;
    control->get(control, tagAreaY, &value);
    y = static_cast<int32_t>(value.value.integer);
}

// Keeps the low byte of each component, so a value outside 0..255 wraps and is not clamped: 300 is
// stored as 44.
void storeColour(int p, const int32_t (&rgb)[3]) {
    uint8_t *colour = currentMorphKey().colors[state.currentSpectrum][p];
    for (int c = 0; c < 3; ++c)
        colour[c] = static_cast<uint8_t>(rgb[c] & 0xff);
}

} // namespace

void drawSpectrumCanvas() {
    PanelServices &toolkit = *state.toolkit;
    PanelHandle panel = state.panel;
    int32_t x0 = 0, y0 = 0;
    areaOrigin(state.controls.spectrumCanvas, x0, y0);

    SpectrumPoint points[pointCount];
    gatherPoints(currentMorphKey(), state.currentSpectrum, points);
    int order[pointCount];
    const int active = orderActivePoints(points, order);
    // Without an active point there is nothing to build a table from, so one black box covers the
    // whole canvas.
    if (active == 0) {
        toolkit.drawRgbBox(panel, 0, 0, 0, x0, y0, canvasWidth, tableSize);
    } else {
        SpectrumTable table;
        buildSpectrumTable(state.currentSpectrum, points, table);
        for (int32_t g = 0; g < tableSize; ++g) {
            // Screen rows grow downwards while entries grow upwards: row g = 0 shows entry 255 and
            // row 255 shows entry 0.
            const uint8_t *entry = table[tableSize - 1 - g];
            toolkit.drawRgbBox(panel, entry[0], entry[1], entry[2], x0, y0 + g, canvasWidth, 1);
        }
    }

    // Old markers are wiped first, or a moved point would leave its previous one behind. The strip
    // spans columns x0 - 8 to x0 - 4 and starts four rows above the canvas, because a marker at
    // the top row reaches that far.
    toolkit.drawBox(panel, colorBackground, x0 - 2 * markerReach, y0 - markerReach, markerReach + 1,
                    tableSize + 2 * markerReach + 2);
    for (int p = 0; p < pointCount; ++p) {
        if (points[p].active != 1) continue;
        const int32_t m = y0 + rowOf(points[p].position);
        // Each marker is a triangle of five vertical lines, from a single-row tip at x0 - 4 to
        // rows m - 4 to m + 4 at x0 - 8.
        for (int32_t d = 0; d <= markerReach; ++d)
            toolkit.drawLine(panel, colorText, x0 - markerReach - d, m - d, x0 - markerReach - d,
                             m + d);
    }
}

void drawPointSwatch(PanelControl *swatch) noexcept {
    const int p = rowIndex(state.controls.pointSwatch, swatch);
    if (p < 0) return;
    int32_t x = 0, y = 0;
    areaOrigin(swatch, x, y);
    const uint8_t *colour = currentMorphKey().colors[state.currentSpectrum][p];
    state.toolkit->drawRgbBox(state.panel, colour[0], colour[1], colour[2], x, y, swatchWidth,
                              swatchHeight);
}

void onPointPosition(PanelControl *control) {
    const int p = rowIndex(state.controls.pointPositionSlider, control);
    if (p < 0) return;
    currentMorphKey().positions[state.currentSpectrum][p] =
        static_cast<uint8_t>(intValue(control) & 0xff);
    drawSpectrumCanvas();
}

void onPointRgb(PanelControl *control) {
    const int p = rowIndex(state.controls.pointRgb, control);
    // The RGB and HSV controls of a row feed the same stored colour, so only the one matching the
    // current mode may write it.
    if (state.hsvMode != 0 || p < 0) return;
    int32_t rgb[3];
    tripleValue(control, rgb);
    storeColour(p, rgb);
    drawSpectrumCanvas();
}

void onPointHsv(PanelControl *control) {
    const int p = rowIndex(state.controls.pointHsv, control);
    if (state.hsvMode != 1 || p < 0) return;
    int32_t hsv[3];
    tripleValue(control, hsv);
    // Converted in place: from here on the array holds red, green and blue.
    hsvToRgb(hsv[0], hsv[1], hsv[2]);
    storeColour(p, hsv);
    drawSpectrumCanvas();
}

void onPointValue(PanelControl *control) {
    const Controls &c = state.controls;
    const int p = rowIndex(c.pointValueSlider, control);
    if (p < 0) return;
    const auto v = static_cast<int32_t>(intValue(control));
    // Equal components make a grey, so one slider is enough to set the point.
    storeColour(p, {v, v, v});
    drawPointSwatch(c.pointSwatch[p]);
    drawSpectrumCanvas();
}

void onPointActive(PanelControl *control) {
    const Controls &c = state.controls;
    const int p = rowIndex(c.pointActive, control);
    if (p < 0) return;
    InstanceSettings &work = *state.workRecord;
    const int s = state.currentSpectrum;
    const auto flag = static_cast<uint8_t>(intValue(control) & 0xff);
    currentMorphKey().active[s][p] = flag;
    // Under dynamic morph the points move between keys, so all keys share the flag.
    if (work.dynamicMorph == 1)
        for (int k = 0; k < work.morphKeyCount; ++k)
            work.morphKeys[k]->active[s][p] = flag;

    // Only 1 makes the row usable; with any other flag its controls are ghosted.
    const int32_t mode = flag == 1 ? drawEnabled : drawGhosted;
    draw(c.pointPositionSlider[p], mode);
    // Spectrum 0 is edited in colour, through the RGB or HSV control; the others use a swatch and
    // a value slider.
    if (s == 0) {
        draw(state.hsvMode == 0 ? c.pointRgb[p] : c.pointHsv[p], mode);
    } else {
        draw(c.pointSwatch[p], mode);
        draw(c.pointValueSlider[p], mode);
    }
    drawSpectrumCanvas();
}

} // namespace tintaro::panel
