// The panel's fixed layout: the control table and the six point rows.
#pragma once

namespace tintaro::panel {

// Adds every control of the layout to state.panel in table order, then the
// point rows, each with its position, callbacks, user data and first value.
// false as soon as the toolkit refuses a control.
bool buildControls();

} // namespace tintaro::panel
