// The panel's own drawing: rules, the frame of the point rows and the
// column heads, painted under the controls.
#pragma once

namespace tintaro::panel {

// Makes drawPanel the panel's draw callback.
void attachPanelDraw();

// Rules, the point frame and the column heads; then the tabs again.
void drawPanel();

} // namespace tintaro::panel
