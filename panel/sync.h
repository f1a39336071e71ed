// Keeping the controls and the working copy in step: which spectrum is
// edited, the channel settings between controls and record, and which point
// controls are shown, hidden or ghosted.
#pragma once

#include "core/instance_settings.h"
#include "core/panel_abi.h"

namespace tintaro::panel {

// The shown channel's settings, the link role and Dynamic Morph into the
// working copy.
void readControls();
// The working copy into every control, for the current spectrum and key.
void showControls();
// Stores the channel being left, takes the tab and Edit choice, sets the
// point rows' visibility and redraws everything.
void switchSpectrum();
// An envelope button shows 1 while its slot holds an envelope.
void showEnvelopeButton(PanelControl *button, const EnvelopeSlot &slot);

// Ghosts Invert and Edge Threshold while the edge opacity is exactly 100.
void onEdgeOpacity();
void onDisable(PanelControl *control);
void onColorMode(PanelControl *control);

} // namespace tintaro::panel
