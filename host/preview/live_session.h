// A panel session with its history and its live preview: every event the
// panels take is logged (undo and redo give the log again to a fresh copy)
// and sent to the preview worker, whose pictures come back here. It is the
// client of the toolkit's session that shows the panels.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/errors/result.h"
#include "host/image/png_writer.h"
#include "host/loader/shader_server.h"
#include "host/preview/event_log.h"
#include "host/preview/panel_session.h"
#include "host/preview/worker.h"
#include "host/toolkit/toolkit.h"

namespace tintaro::host::preview {

struct LiveSession final : toolkit::Client {
    LiveSession(std::string who, std::string previewOut)
        : who(std::move(who)), previewOut(std::move(previewOut)) {}

    std::string who; // the command, naming it in messages
    EventLog log;
    std::unique_ptr<PreviewWorker> worker;
    std::string previewOut; // folder for the whole pictures, or empty
    int written = 0;
    // The one place a finished picture is kept: the window's pane shows it.
    Image latest;
    bool fresh = false;
    bool reported = false;    // a failed picture is told once
    bool writeFailed = false; // a picture for --preview-out was not written
    // Beside the outermost panel's window, the newest picture (320 x 240).
    bool showPane = false;
    // The session showing the panels, once editWithHistory opened them: its
    // colour dialog's eyedropper picks from the newest picture.
    toolkit::Session *session = nullptr;
    Replay replay{true};

    // The event the panel is handling, sent to the worker once it has been
    // handled: a file it chose has been read (and its bytes left for the
    // worker's copy) by then.
    std::optional<toolkit::InputEvent> held;
    void sendHeld();

    void lost(const Error &error);
    void keep(PreviewPicture picture);
    // Takes the pictures the worker has finished, without waiting.
    void takePictures();
    // The newest picture not yet shown, for the window's pane.
    bool takeFresh(Image &picture);

    // The session's client.
    void ready(toolkit::Panel &panel, toolkit::Modal &modal) override;
    void heard(const toolkit::InputEvent &event, int depth) override;
    void history(toolkit::Modal &modal, bool redo, int depth) override;
    Pane pane() const override;
    bool poll(Image &picture) override { return takeFresh(picture); }
    bool previewing() const override { return worker != nullptr; }
    std::string fileForModule(const std::string &chosen) override {
        return replay.files.forModule(chosen, replay.replayedLast);
    }
    std::string fileForUser(const std::string &text) override { return replay.files.forUser(text); }

    // OK commits what the last preview shows: the worker's picture of the
    // committed state is waited for.
    void finish(const std::vector<uint8_t> &committed);
};

struct Edited {
    std::optional<std::vector<uint8_t>> block; // the instance's block on OK
    std::optional<Error> afterOk;              // what failed as the panel closed (its snapshot)
    bool disabled = false;                     // Disable was on as it closed
};

// The panel on one instance that holds block, shown by session (whose client
// is live), opened again (on a fresh instance, given the session's events)
// after every undo and redo.
Result<Edited> editWithHistory(const ShaderServer &server, const std::vector<uint8_t> &block,
                               LiveSession &live, toolkit::Session &session);

} // namespace tintaro::host::preview
