// What shows the panels of a session: headless, a script, a window, or a
// front end of the caller's own (a preview worker's, fed from a pipe).
#pragma once

#include "core/panel_abi.h"

namespace tintaro::host::toolkit {

struct Modal;
using Panel = ::PanelRecord;

// Shows one open panel until it is closing (panel.closing), asking modal
// about the run it belongs to. Runs nested for dialogs opened from callbacks.
class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    virtual void run(Panel &panel, Modal &modal) = 0;
};

} // namespace tintaro::host::toolkit
