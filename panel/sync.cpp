#include "panel/sync.h"

#include "panel/panel_frame.h"
#include "panel/panel_state.h"
#include "panel/spectrum_editor.h"
#include "render/composite.h"

namespace tintaro::panel {

namespace {

uint8_t lowByte(intptr_t value) { return static_cast<uint8_t>(value & 0xff); }

// How a control of a point row is drawn for one spectrum kind and point state.
enum Visibility : int32_t {
    hidden = drawHide,
    enabled = drawEnabled,
    ghosted = drawGhosted,
    // Enabled or ghosted as the point is active; hidden in the other colour mode.
    followsRgb,
    followsHsv,
};

struct RowVisibility {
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
    draw(c.colorModeChoice, colourSpectrum ? drawEnabled : drawHide);
}

} // namespace

void showEnvelopeButton(PanelControl *button, const EnvelopeSlot &slot) {
    setInt(button, slot.envelope != nullptr ? 1 : 0);
}

void readControls() {
    InstanceSettings &work = *state.workRecord;
    const Controls &c = state.controls;
    const int ch = currentChannel();
    work.linkRole = lowByte(intValue(c.linkChoice));
    work.sourceChannel[ch] = lowByte(intValue(c.sourcePopup));
    work.compositeMode[ch] = lowByte(intValue(c.compositePopup));
    work.textureOpacity[ch] = static_cast<int32_t>(intValue(c.opacitySlider));
    work.edgeInvert[ch] = static_cast<int32_t>(intValue(c.invertToggle));
    work.edgeOpacity[ch] = static_cast<int32_t>(intValue(c.edgeOpacitySlider));
    work.edgeThreshold[ch] = floatValue(c.edgeThresholdField);
    work.dynamicMorph = static_cast<int32_t>(intValue(c.dynamicMorphToggle));
}

void showControls() {
    const InstanceSettings &work = *state.workRecord;
    const Controls &c = state.controls;
    const int s = state.currentSpectrum;
    const int ch = currentChannel();
    setInt(c.linkChoice, work.linkRole);
    setInt(c.sourcePopup, work.sourceChannel[ch]);
    setInt(c.compositePopup, work.compositeMode[ch]);
    setInt(c.opacitySlider, work.textureOpacity[ch]);
    setInt(c.invertToggle, work.edgeInvert[ch]);
    setInt(c.edgeOpacitySlider, work.edgeOpacity[ch]);
    setFloat(c.edgeThresholdField, work.edgeThreshold[ch]);
    onEdgeOpacity();

    const MorphKey &key = currentMorphKey();
    for (int i = 0; i < pointCount; ++i) {
        const uint8_t *colour = key.colors[s][i];
        int32_t triple[3] = {colour[0], colour[1], colour[2]};
        if (s == 0 && state.hsvMode == 0) {
            setTriple(c.pointRgb[i], triple);
            draw(c.pointRgb[i], drawRefresh);
        } else if (s == 0) {
            rgbToHsv(triple[0], triple[1], triple[2]);
            setTriple(c.pointHsv[i], triple);
            draw(c.pointHsv[i], drawRefresh);
        } else {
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
    setInt(c.dynamicMorphToggle, work.dynamicMorph);
}

void switchSpectrum() {
    readControls();
    const Controls &c = state.controls;
    const intptr_t tab = intValue(c.channelTabs);
    state.currentSpectrum = tab >= 0 && tab < channelCount ? static_cast<int32_t>(tab) : 0;
    state.editAlpha = intValue(c.editChoice) != 0 ? 1 : 0;
    if (state.editAlpha != 0) state.currentSpectrum += channelCount;

    setVisibility();
    drawPanel();
    drawSpectrumCanvas();
    showControls();
    const MorphKey &key = currentMorphKey();
    for (int i = 0; i < pointCount; ++i)
        draw(c.pointPositionSlider[i],
             key.active[state.currentSpectrum][i] == 1 ? drawEnabled : drawGhosted);
}

void onEdgeOpacity() {
    const Controls &c = state.controls;
    const int32_t mode = intValue(c.edgeOpacitySlider) == 100 ? drawGhosted : drawEnabled;
    draw(c.invertToggle, mode);
    draw(c.edgeThresholdField, mode);
}

void onDisable(PanelControl *control) { state.workRecord->disabled = lowByte(intValue(control)); }

void onColorMode(PanelControl *control) {
    state.hsvMode = intValue(control) != 0 ? 1 : 0;
    switchSpectrum();
}

} // namespace tintaro::panel
