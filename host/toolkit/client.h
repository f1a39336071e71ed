// The one a session's panels are opened for (a preview's live session, a
// tool that reports a layout): the toolkit tells it what the panels do, and
// it may give them input as they open and show a picture beside them.
#pragma once

#include <string>

#include "core/panel_abi.h"
#include "host/image/png_writer.h"
#include "host/toolkit/input_event.h"

namespace tintaro::host::toolkit {

struct Modal;
using Panel = ::PanelRecord;

class Client {
  public:
    virtual ~Client() = default;

    // Every panel as it opens (dialogs included), before it is shown.
    virtual void opened(Panel & /*panel*/) {}
    // The panel is about to be shown: input given now (modal.give) is the
    // panel's before the front end's, and goes unobserved. A dialog it opens
    // comes here too, while the panel that opened it waits.
    virtual void ready(Panel & /*panel*/, Modal & /*modal*/) {}
    // Every input event an open panel's entry points take from the front
    // end (mouse, keys, text, OK and Cancel), in order, dialogs included,
    // with the number of panels open (1: the outermost alone).
    virtual void heard(const InputEvent & /*event*/, int /*depth*/) {}
    // Ctrl+Z and Ctrl+Shift+Z in a window, undo and redo in a script, with
    // the number of panels open.
    virtual void history(Modal & /*modal*/, bool /*redo*/, int /*depth*/) {}
    // A file chosen in a requester, as the module is to be given it (a
    // replay of the session gives a private copy); and a file button's text
    // the module sets, as the user is to see it again.
    virtual std::string fileForModule(const std::string &chosen) { return chosen; }
    virtual std::string fileForUser(const std::string &text) { return text; }

    // A picture beside the outermost panel in a window (the live preview):
    // its size; width or height 0: no pane.
    struct Pane {
        int width = 0, height = 0;
    };
    virtual Pane pane() const { return {}; }
    // Called as the window waits for input: true when a new picture was put
    // in picture (scaled to the pane when smaller).
    virtual bool poll(Image & /*picture*/) { return false; }
    // Pictures of the panel's state are being made (with or without a pane):
    // poll brings them.
    virtual bool previewing() const { return false; }
};

} // namespace tintaro::host::toolkit
