// The shader's settings panel opened on a fresh instance, once: the window's
// session and a preview worker's headless copy of it open it the same way.
#pragma once

#include <cstdint>
#include <vector>

#include "host/errors/result.h"
#include "host/loader/shader_server.h"
#include "host/preview/replay_files.h"
#include "host/toolkit/modal.h"

namespace tintaro::host::preview {

struct OpenedPanel {
    void *instance = nullptr; // the caller destroys it (ops.destroy)
    int32_t entered = 0;      // what the interface entry gave
};

// Creates an instance, loads block into it and opens its panel; returns when
// the panel has closed (the session's lastRun() says how, and whether it was
// cancelled only to be opened again).
Result<OpenedPanel> openPanelOnce(const ShaderServer &server, const std::vector<uint8_t> &block);

// Undo and redo as a panel session does them: the panels are cancelled, and
// as the caller opens its panel again on a fresh copy, the events that lead
// to the state wanted are given to it (and to the dialogs they open), one
// after another, before the front end takes over.
struct Replay {
    // Cancels the panels open in modal; events go to the next outermost panel.
    void restart(toolkit::Modal &modal, std::vector<toolkit::InputEvent> events);
    // For Client::ready: gives panel the events left while it is open.
    void into(toolkit::Panel &panel, toolkit::Modal &modal);

    std::vector<toolkit::InputEvent> pending; // for the next outermost panel
    std::vector<toolkit::InputEvent> events;  // being given to the panels open now
    std::size_t given = 0;
    // The event being handled came from the replay (the session sets it
    // false for its own input): a file it chose is answered from the record.
    bool replayedLast = false;
    ReplayFiles files;

    explicit Replay(bool userFiles = true) : files(userFiles) {}
};

// What the instance saves: its data block.
std::vector<uint8_t> savedBlock(const ShaderServer &server, void *instance);

} // namespace tintaro::host::preview
