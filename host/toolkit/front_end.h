// The toolkit's modal machinery: front ends and the open() they serve.
#pragma once

#include <cstdint>
#include <string>

#include "host/errors/result.h"
#include "host/toolkit/input_event.h"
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
// A panel's entry point took input: the observer hears of it (not while
// input is being given again, and not for a panel that is not open).
void noteInput(const Panel &panel, const InputEvent &event);
// While one lives, input goes unobserved: what a front end asks on its own
// (the window's "Discard changes?") is no input of the panels' owner.
struct UnobservedInput {
    UnobservedInput();
    ~UnobservedInput();
    UnobservedInput(const UnobservedInput &) = delete;
    UnobservedInput &operator=(const UnobservedInput &) = delete;
};
// The user asked to undo (or redo) the last edit: the history handler hears of it.
void requestHistory(bool redo);
// Whether the run is ending to be opened again (restartWith).
bool restarting();
// What a window showing panel is titled (setWindowTitle).
std::string windowTitle(const Panel &panel);
// The scale asked with setWindowScale: 1, 2, or 0 for the front end to pick.
int windowScale();

} // namespace tintaro::host::toolkit
