// The toolkit's message box: "Info Messages" shown over the open panel,
// titled with the message, closed with OK, Enter or Escape.
#pragma once

#include <string>

#include "host/toolkit/modal.h"

namespace tintaro::host::toolkit {

// Shows a modal box, made through services and shown by modal, with the two lines over the
// innermost open panel, by the front end in place (a window draws it inside the panel's window; a
// script closes it with `ok`; headless closes it at once). Nothing when no panel is open.
void showMessageBox(PanelServices &services, Modal &modal, bool error, const std::string &line1,
                    const std::string &line2);

// Asks over the innermost open panel whether its edits may be lost: true
// for Discard (or Enter), false for Keep Editing (or Escape).
bool askToDiscard(PanelServices &services, Modal &modal);

} // namespace tintaro::host::toolkit
