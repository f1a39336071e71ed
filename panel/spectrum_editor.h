// The spectrum editor: the gradient canvas, the point swatches and the
// handlers of the six point rows. Every edit goes straight into the current
// key of the working copy and redraws the canvas.
#pragma once

#include "core/panel_abi.h"

namespace tintaro::panel {

// The current spectrum as the tables build it, entry 255 at the top, with a
// marker beside each active point; black without an active point.
void drawSpectrumCanvas();
// The colour of the point whose swatch this is.
void drawPointSwatch(PanelControl *swatch) noexcept;

void onPointPosition(PanelControl *control);
void onPointRgb(PanelControl *control);
void onPointHsv(PanelControl *control);
void onPointValue(PanelControl *control);
void onPointActive(PanelControl *control);

} // namespace tintaro::panel
