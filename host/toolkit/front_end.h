// The toolkit's modal machinery: front ends and the open() they serve.
#pragma once

#include <cstdint>
#include <string>

#include "host/errors/result.h"
#include "host/toolkit/panel.h"

namespace tintaro::host::toolkit {

// Shows one open panel until it is closing (panel.closing). Runs nested for
// dialogs opened from callbacks.
class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    virtual void run(Panel &panel) = 0;
};

// Opens panel modally with the front end in place: returns its result, or 0
// when it is already open.
int32_t runModal(Panel &panel);
// A front end gave up: the first reason is kept, and every open panel then
// closes with Cancel.
void failRun(const Error &reason);
bool runFailed();
// Whether panel is the outermost one open: the one the run reports on.
bool outermost(const Panel &panel);
// What a window showing panel is titled (setWindowTitle).
std::string windowTitle(const Panel &panel);
// The scale asked with setWindowScale: 1, 2, or 0 for the front end to pick.
int windowScale();

} // namespace tintaro::host::toolkit
