/*
 * Moves the channel settings between the controls and the working copy and decides how the point
 * rows are drawn. showControls writes the record out and notes in shown what the controls give
 * back; readControls compares with that note and stores what differs. switchSpectrum joins the
 * two: it stores the channel being left, picks the new spectrum, redraws and shows its values.
 * Point positions, colours and flags are not read back here, because the spectrum editor's
 * handlers write them to the key directly.
 */
#include "panel/sync.h"

#include <bit>
#include <cstdint>

#include "panel/panel_frame.h"
#include "panel/panel_state.h"
#include "panel/spectrum_editor.h"
#include "render/composite.h"

namespace tintaro::panel {

namespace {

uint8_t lowByte(intptr_t value) { return static_cast<uint8_t>(value & 0xff); }

// What the channel's controls gave back when showControls set them. A
// control that still gives the same back was not edited, and its setting
// keeps its own value: a toolkit that cannot hold a flag of 2, an opacity
// past the slider's end or a NaN must not change the setting by showing it.
struct Shown {
    // The record and channel the echoes belong to. readControls relies on the echoes only when
    // both match; the initial null and -1 match nothing, so every value would then be taken from
    // the controls.
    const InstanceSettings *record = nullptr;
    int channel = -1;
    intptr_t link = 0, source = 0, composite = 0, opacity = 0, invert = 0, edgeOpacity = 0,
             dynamicMorph = 0;
    double threshold = 0;
} shown;

intptr_t showInt(PanelControl *control, intptr_t value) {
    // The value is read back at once, because what the control made of it, not what was sent, is
    // the measure for a later edit.
    setInt(control, value);
    return intValue(control);
}

bool sameBits(double a, double b) {
    // Bits are compared because a NaN never equals itself with ==, so an untouched NaN threshold
    // would look edited.
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// The control's number, or held when the control gives back what it gave when shown.
template <typename T> T edited(PanelControl *control, bool unchanged, intptr_t echo, T held) {
    // With an opacity of 150 on a slider that ends at 100, the echo is 100: reading 100 again
    // keeps 150, and reading 80 stores 80. When unchanged is false, the control's number is taken
    // whatever the echo.
    const intptr_t now = intValue(control);
    return unchanged && now == echo ? held : static_cast<T>(now);
}

// How a control of a point row is drawn for one spectrum kind and point state.
enum Visibility : int32_t {
    // The first three share their numbers with the draw modes, so resolve can return them as they
    // are. The follows values count on from drawGhosted and must not coincide with a draw mode
    // used here.
    hidden = drawHide,
    enabled = drawEnabled,
    ghosted = drawGhosted,
    // Enabled or ghosted as the point is active; hidden in the other colour mode.
    followsRgb,
    followsHsv,
};

struct RowVisibility {
    // A pointer to member lets the constant table name a row of controls without a Controls
    // object; setVisibility supplies the object.
    PanelControl *(Controls::*row)[pointCount];
    Visibility colourActive, colourInactive; // spectrum 0
    Visibility valueActive, valueInactive;   // spectrums 1..11
};

// The point rows; the position slider's final state is set after showControls.
constexpr RowVisibility rowVisibility[] = {
    {&Controls::pointPositionSlider, enabled, ghosted, enabled, ghosted},
    {&Controls::pointRgb, followsRgb, followsRgb, hidden, hidden},
    {&Controls::pointHsv, followsHsv, followsHsv, hidden, hidden},
    {&Controls::pointSwatch, hidden, hidden, enabled, ghosted},
    {&Controls::pointValueSlider, hidden, hidden, enabled, ghosted},
};

int32_t resolve(Visibility visibility, bool active) {
    // This local hides the module-wide record of the same name.
    const int32_t shown = active ? drawEnabled : drawGhosted;
    switch (visibility) {
    case followsRgb:
        return state.hsvMode == 0 ? shown : drawHide;
    case followsHsv:
        return state.hsvMode == 1 ? shown : drawHide;
    default:
        return visibility;
    }
}

void setVisibility() {
    Controls &c = state.controls;
    const bool colourSpectrum = state.currentSpectrum == 0;
    const MorphKey &key = currentMorphKey();
    for (int i = 0; i < pointCount; ++i) {
        const bool active = key.active[state.currentSpectrum][i] == 1;
        // All modes are settled before the first draw, because the two passes below sort by them.
        // For an inactive point of spectrum 0 in RGB mode, the HSV control, swatch and value
        // slider come out hidden and are drawn in pass 0; the position slider and RGB control come
        // out ghosted and follow in pass 1.
        int32_t modes[std::size(rowVisibility)];
        for (std::size_t r = 0; r < std::size(rowVisibility); ++r) {
            const RowVisibility &v = rowVisibility[r];
            modes[r] = colourSpectrum ? resolve(active ? v.colourActive : v.colourInactive, active)
                                      : resolve(active ? v.valueActive : v.valueInactive, active);
        }
        // Hidden controls first, so that a control sharing their place is drawn over them.
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t r = 0; r < std::size(rowVisibility); ++r)
                if ((modes[r] == drawHide) == (pass == 0))
                    draw((c.*rowVisibility[r].row)[i], modes[r]);
    }
    // RGB or HSV is a choice for spectrum 0 only, so the other spectrums hide it.
    draw(c.colorModeChoice, colourSpectrum ? drawEnabled : drawHide);
}

} // namespace

void showEnvelopeButton(PanelControl *button, const EnvelopeSlot &slot) {
    setInt(button, slot.envelope != nullptr ? 1 : 0);
}

void readControls() {
    InstanceSettings &work = *state.workRecord;
    const Controls &c = state.controls;
    // The channel comes from currentSpectrum, so this must run before that changes, or the
    // controls' values would land in another channel.
    const int ch = currentChannel();
    const bool same = shown.record == &work && shown.channel == ch;
    work.linkRole = lowByte(edited<intptr_t>(c.linkChoice, same, shown.link, work.linkRole));
    work.sourceChannel[ch] =
        lowByte(edited<intptr_t>(c.sourcePopup, same, shown.source, work.sourceChannel[ch]));
    work.compositeMode[ch] =
        lowByte(edited<intptr_t>(c.compositePopup, same, shown.composite, work.compositeMode[ch]));
    work.textureOpacity[ch] =
        edited<int32_t>(c.opacitySlider, same, shown.opacity, work.textureOpacity[ch]);
    work.edgeInvert[ch] = edited<int32_t>(c.invertToggle, same, shown.invert, work.edgeInvert[ch]);
    work.edgeOpacity[ch] =
        edited<int32_t>(c.edgeOpacitySlider, same, shown.edgeOpacity, work.edgeOpacity[ch]);
    const double threshold = floatValue(c.edgeThresholdField);
    // The rule of edited, for a double: the field's number is stored unless it is bit for bit the
    // echo.
    if (!same || !sameBits(threshold, shown.threshold)) work.edgeThreshold[ch] = threshold;
    work.dynamicMorph =
        edited<int32_t>(c.dynamicMorphToggle, same, shown.dynamicMorph, work.dynamicMorph);
}

void showControls() {
    const InstanceSettings &work = *state.workRecord;
    const Controls &c = state.controls;
    const int s = state.currentSpectrum;
    const int ch = currentChannel();
    shown.record = &work;
    shown.channel = ch;
    shown.link = showInt(c.linkChoice, work.linkRole);
    shown.source = showInt(c.sourcePopup, work.sourceChannel[ch]);
    shown.composite = showInt(c.compositePopup, work.compositeMode[ch]);
    shown.opacity = showInt(c.opacitySlider, work.textureOpacity[ch]);
    shown.invert = showInt(c.invertToggle, work.edgeInvert[ch]);
    shown.edgeOpacity = showInt(c.edgeOpacitySlider, work.edgeOpacity[ch]);
    setFloat(c.edgeThresholdField, work.edgeThreshold[ch]);
    // Read back like the integers, in case the field does not return the exact double it was
    // given.
    shown.threshold = floatValue(c.edgeThresholdField);
    onEdgeOpacity();

    const MorphKey &key = currentMorphKey();
    for (int i = 0; i < pointCount; ++i) {
        const uint8_t *colour = key.colors[s][i];
        // A copy, because rgbToHsv converts in place and the key must keep its RGB bytes.
        int32_t triple[3] = {colour[0], colour[1], colour[2]};
        if (s == 0 && state.hsvMode == 0) {
            setTriple(c.pointRgb[i], triple);
            draw(c.pointRgb[i], drawRefresh);
        } else if (s == 0) {
            rgbToHsv(triple[0], triple[1], triple[2]);
            setTriple(c.pointHsv[i], triple);
            draw(c.pointHsv[i], drawRefresh);
        } else {
            // onPointValue stores one value in all three components, so the first is enough.
            setInt(c.pointValueSlider[i], colour[0]);
            draw(c.pointValueSlider[i], drawRefresh);
        }
        setInt(c.pointPositionSlider[i], key.positions[s][i]);
        setInt(c.pointActive[i], key.active[s][i]);
    }

    // On an alpha spectrum these are still the slots of the tab's channel.
    showEnvelopeButton(c.opacityEnvButton, envelopeOf(work, groupTextureOpacity, ch));
    showEnvelopeButton(c.edgeOpacityEnvButton, envelopeOf(work, groupEdgeOpacity, ch));
    showEnvelopeButton(c.edgeThresholdEnvButton, envelopeOf(work, groupEdgeThreshold, ch));
    showEnvelopeButton(c.morphEnvButton, envelopeOf(work, groupMorph));
    shown.dynamicMorph = showInt(c.dynamicMorphToggle, work.dynamicMorph);
}

void switchSpectrum() {
    // Comes first, while currentSpectrum still names the channel whose values the controls hold.
    readControls();
    const Controls &c = state.controls;
    const intptr_t tab = intValue(c.channelTabs);
    // A tab number outside the channels falls back to channel 0.
    state.currentSpectrum = tab >= 0 && tab < channelCount ? static_cast<int32_t>(tab) : 0;
    state.editAlpha = intValue(c.editChoice) != 0 ? 1 : 0;
    // With six channels, tab 2 gives spectrum 8 when alpha is edited, and currentChannel turns 8
    // back into 2.
    if (state.editAlpha != 0) state.currentSpectrum += channelCount;

    setVisibility();
    drawPanel();
    drawSpectrumCanvas();
    // Notes the echoes of the new channel, so the next readControls compares with the right
    // values.
    showControls();
    const MorphKey &key = currentMorphKey();
    // showControls sets the position sliders without drawing them, so they are drawn here to suit
    // each point's flag.
    for (int i = 0; i < pointCount; ++i)
        draw(c.pointPositionSlider[i],
             key.active[state.currentSpectrum][i] == 1 ? drawEnabled : drawGhosted);
}

void onEdgeOpacity() {
    const Controls &c = state.controls;
    // Reads the slider and not the record, so showControls calls this only after setting the
    // slider.
    const int32_t mode = intValue(c.edgeOpacitySlider) == 100 ? drawGhosted : drawEnabled;
    draw(c.invertToggle, mode);
    draw(c.edgeThresholdField, mode);
}

// Stored at once, because readControls does not cover this flag.
void onDisable(PanelControl *control) { state.workRecord->disabled = lowByte(intValue(control)); }

void onColorMode(PanelControl *control) {
    // Brought to exactly 0 or 1, the two values that resolve and the colour handlers test for.
    state.hsvMode = intValue(control) != 0 ? 1 : 0;
    // Swaps the visible colour row and fills it from the key in the new mode.
    switchSpectrum();
}

} // namespace tintaro::panel
