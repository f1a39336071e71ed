// The settings panel's module-wide state: one panel at a time. The toolkit,
// the open panel, its controls and the working copy live from opening to
// closing; the editing choices and the preset path outlast each opening.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/host_abi.h"
#include "core/instance_settings.h"
#include "core/panel_abi.h"

namespace tintaro::panel {

// Large enough for the platform's paths; a longer name is refused, never cut.
inline constexpr std::size_t presetPathBytes = 4096;
inline constexpr const char *presetPattern = "*.tnx";

struct Controls {
    PanelControl *channelTabs, *disableButton;
    PanelControl *sourcePopup, *compositePopup, *opacitySlider;
    PanelControl *invertToggle, *edgeOpacitySlider, *edgeThresholdField, *linkChoice;
    PanelControl *spectrumCanvas, *colorModeChoice, *editChoice;
    PanelControl *opacityEnvButton, *edgeOpacityEnvButton, *edgeThresholdEnvButton;
    PanelControl *keyInfo, *prevKeyButton, *nextKeyButton, *addKeyButton, *delKeyButton;
    PanelControl *morphEnvButton, *dynamicMorphToggle, *copyButton, *pasteButton;
    PanelControl *loadButton, *saveButton;
    // The point rows, one element per point.
    PanelControl *pointPositionSlider[pointCount], *pointRgb[pointCount], *pointHsv[pointCount];
    PanelControl *pointActive[pointCount], *pointSwatch[pointCount];
    PanelControl *pointValueSlider[pointCount];
};

struct PanelState {
    // From opening to closing.
    const InfoMessageService *messages = nullptr;
    PanelServices *toolkit = nullptr;
    PanelHandle panel = nullptr;
    InstanceSettings *workRecord = nullptr; // the working copy of the settings
    Controls controls{};
    int32_t currentKey = 0;

    // Kept between openings.
    int32_t currentSpectrum = 0; // channel tab, plus 6 while the alpha spectrum is edited
    int32_t hsvMode = 0;
    int32_t editAlpha = 0;
    int32_t copySource = 0; // written only by Copy
    char presetPath[presetPathBytes] = "*.tnx";
};

extern PanelState state;

// The shown channel, the spectrum being edited and the key being edited.
inline int currentChannel() { return state.currentSpectrum % channelCount; }
inline MorphKey &currentMorphKey() { return *state.workRecord->morphKeys[state.currentKey]; }

// Control values, all through the module-wide value records.
intptr_t intValue(PanelControl *control);
double floatValue(PanelControl *control);
void tripleValue(PanelControl *control, int32_t (&triple)[3]);
// The control's text into buffer (capacity bytes, always terminated).
void textValue(PanelControl *control, char *buffer, std::size_t capacity);
void setInt(PanelControl *control, intptr_t value);
void setFloat(PanelControl *control, double value);
void setTriple(PanelControl *control, const int32_t (&triple)[3]);
void setText(PanelControl *control, const char *text);
void draw(PanelControl *control, int32_t mode);

// Reports an error through "Info Messages".
void reportError(const char *line1, const char *line2);

} // namespace tintaro::panel
