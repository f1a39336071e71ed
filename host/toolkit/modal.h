// The panels of one session and the modal open() that shows them with the
// session's front end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/errors/result.h"
#include "host/toolkit/client.h"
#include "host/toolkit/front_end.h"
#include "host/toolkit/input_event.h"
#include "host/toolkit/panel.h"

namespace tintaro::host::toolkit {

struct RunReport {
    int32_t result = 0; // of the outermost open(): non-zero OK, 0 Cancel
    // Why the front end closed the panels itself; none when the user (or the
    // script) did.
    std::optional<Error> error;
    int panelsOpened = 0; // the outermost panel and every dialog opened from it
    // The panels were cancelled by restart(): the caller opens its panel
    // again on a fresh copy of what it edits.
    bool restarted = false;

    // The error as one line (describe), or "" when there is none.
    std::string reason() const { return error ? describe(*error) : std::string(); }
};

// Closes at once with Cancel: panels opened where nobody can answer them.
std::unique_ptr<FrontEnd> headlessFrontEnd();

struct Modal {
    // How the session's windows look and what is kept as the outermost panel closes.
    struct Look {
        // The outermost panel's window is titled this instead of with the
        // panel's own title (empty: the panel's), so that it names what is edited.
        std::string windowTitle;
        // Windows show their panel at 1x or 2x (1 or 2); 0 picks 2 on a
        // screen that holds the panel twice as large.
        int windowScale = 0;
        // A picture of the outermost panel is saved here as it closes (empty:
        // none); a failure to save is reported in the run's error.
        std::string snapshotOnClose;
    };

    Modal(Look look, Client *client, std::unique_ptr<FrontEnd> frontEnd);
    ~Modal();
    Modal(const Modal &) = delete;
    Modal &operator=(const Modal &) = delete;

    // Opens panel modally with the front end in place: returns its result, or
    // 0 when it is already open.
    int32_t runModal(Panel &panel);
    // A front end gave up: the first reason is kept, and every open panel then
    // closes with Cancel.
    void failRun(const Error &reason);
    bool runFailed() const { return running.error.has_value(); }
    // Whether panel is the outermost one open: the one the run reports on.
    bool outermost(const Panel &panel) const;
    // A panel's entry point took input: the client hears of it (not while
    // input is being given, and not for a panel that is not open).
    void noteInput(const Panel &panel, const InputEvent &event);
    // The user asked to undo (or redo) the last edit: the client hears of it.
    void requestHistory(bool redo);
    // Gives one event to panel as its entry points would take it, unobserved.
    void give(Panel &panel, const InputEvent &event);
    // Cancels every open panel, for the caller to open its panel again.
    void restart();
    // Whether the run is ending to be opened again (restart).
    bool restarting() const { return running.restarted; }
    // What a window showing panel is titled.
    std::string windowTitle(const Panel &panel) const;
    int windowScale() const { return look.windowScale; }
    const Client::Pane pane() const;
    bool pollPane(Image &picture);
    bool previewing() const { return client != nullptr && client->previewing(); }
    // Destroys panel, which is not open: its record stays until the session ends.
    void bury(Panel &panel);
    // The innermost panel that is open, or null.
    Panel *current() const { return open.empty() ? nullptr : open.back(); }
    // While one lives, input goes unobserved: what a front end asks on its
    // own (the window's "Discard changes?") is no input of the client's.
    struct Unobserved {
        explicit Unobserved(Modal &modal) : modal(modal) { ++modal.unobserved; }
        ~Unobserved() { --modal.unobserved; }
        Unobserved(const Unobserved &) = delete;
        Unobserved &operator=(const Unobserved &) = delete;
        Modal &modal;
    };

    Look look;
    Client *client;
    std::unique_ptr<FrontEnd> frontEnd;
    std::set<Panel *> live;
    std::set<Panel *> doomed; // destroyed while open: buried when they close
    std::vector<std::unique_ptr<Panel>> buried;
    std::vector<Panel *> open; // outermost first
    RunReport running, last;
    // The pictures the session wrote (script snapshots, the snapshot on
    // close), in order, for the command to name.
    std::vector<std::string> pictures;
    bool giving = false; // input comes from give, not the user
    // The panels are closing to show what they hold now (a preview's copy):
    // a dialog that shows its edit live gives it, as with OK.
    bool keepEdits = false;
    int unobserved = 0; // Unobserved alive
};

// The panel whole, redrawn now: client area and the OK/Cancel bar.
Image snapshotOf(Panel &panel);

} // namespace tintaro::host::toolkit
