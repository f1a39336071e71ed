/*
 * Stands between the panels, the event log, the replay and the preview worker. An event is logged
 * when heard but held back from the worker until the next event, a history step, a poll for
 * pictures or the end. Pictures come back through keep, which stores the newest for the pane and
 * writes the whole ones out. If the worker fails it is dropped, and editing goes on without a
 * preview. Undo and redo restart the panel, which editWithHistory then opens again on a new
 * instance.
 */
#include "host/preview/live_session.h"

#include <cstdio>
#include <filesystem>

#include "host/preview/panel_session.h"
#include "host/toolkit/toolkit.h"

namespace tintaro::host::preview {

void LiveSession::lost(const Error &error) {
    std::fprintf(stderr, "%s: the preview stopped: %s\n", who.c_str(), describe(error).c_str());
    worker.reset();
}

void LiveSession::keep(PreviewPicture picture) {
    if (!picture.error.empty()) {
        if (!reported)
            std::fprintf(stderr, "%s: no preview: %s\n", who.c_str(), picture.error.c_str());
        reported = true;
        return;
    }
    latest = std::move(picture.image);
    fresh = true;
    // The colour dialog's eyedropper picks from what the pane shows (never too large a picture).
    if (session != nullptr)
        (void)session->setPreviewPicture(latest.width, latest.height, latest.rgb);
    if (!picture.whole || previewOut.empty()) return;
    char name[32];
    // Counted up before the write: the first is preview-0001.png, and a number whose write fails
    // is not used again.
    std::snprintf(name, sizeof name, "preview-%04d.png", ++written);
    if (const Result<void> saved =
            writePng(latest, (std::filesystem::path(previewOut) / name).string());
        !saved) {
        if (!writeFailed)
            std::fprintf(stderr, "%s: --preview-out: %s\n", who.c_str(),
                         describe(saved.error()).c_str());
        writeFailed = true;
    }
}

void LiveSession::takePictures() {
    while (worker) {
        Result<std::optional<PreviewPicture>> got = worker->take(0);
        if (!got) return lost(got.error());
        if (!*got) return;
        keep(std::move(**got));
    }
}

void LiveSession::ready(toolkit::Panel &panel, toolkit::Modal &modal) { replay.into(panel, modal); }

toolkit::Client::Pane LiveSession::pane() const {
    if (!showPane) return {};
    return {320, 240};
}

void LiveSession::heard(const toolkit::InputEvent &event, int depth) {
    // This is new input, so a file it chooses must not be looked up as a replayed one.
    replay.replayedLast = false;
    log.record(event, depth);
    if (!worker) return;
    // The event held so far has to go first; the assignment below would overwrite it.
    sendHeld();
    held = event;
    takePictures();
}

void LiveSession::sendHeld() {
    if (!held) return;
    const toolkit::InputEvent event = std::move(*held);
    // Emptied before the send, so that an event is not sent twice even if sending fails.
    held.reset();
    if (!worker) return;
    if (const Result<void> sent = worker->send(event); !sent) lost(sent.error());
}

// Undo gives the panel the log without its last edit, on a fresh copy;
// redo the same with the edit put back.
void LiveSession::history(toolkit::Modal &modal, bool redo, int depth) {
    // The held event is in the log already, so the worker must have it before it is told the log's
    // new length. With 5 events logged and 4 sent, undoing an edit of 2 sends the fifth, then
    // calls truncate(3).
    sendHeld();
    if (redo) {
        const std::optional<std::vector<toolkit::InputEvent>> edit = log.redo();
        if (!edit) return;
        for (const toolkit::InputEvent &event : *edit)
            if (worker)
                if (const Result<void> sent = worker->send(event); !sent) lost(sent.error());
    } else {
        if (!log.undo(depth)) return;
        if (worker)
            if (const Result<void> sent = worker->truncate(log.events().size()); !sent)
                lost(sent.error());
    }
    replay.restart(modal, log.events());
}

bool LiveSession::takeFresh(Image &picture) {
    // Sends the last event when no further input comes to push it out.
    sendHeld();
    takePictures();
    if (!fresh) return false;
    picture = latest;
    fresh = false;
    return true;
}

void LiveSession::finish(const std::vector<uint8_t> &committed) {
    sendHeld();
    if (!worker) return;
    Result<PreviewPicture> last = worker->finish(60000);
    if (!last) return lost(last.error());
    // A mismatch only brings a note; the picture is kept all the same.
    if (last->block != committed)
        std::fprintf(stderr,
                     "%s: note: the preview's copy of the panel ended in other settings "
                     "than the panel\n",
                     who.c_str());
    keep(std::move(*last));
}

Result<Edited> editWithHistory(const ShaderServer &server, const std::vector<uint8_t> &block,
                               LiveSession &live, toolkit::Session &session) {
    const ShaderOps &ops = server.ops;
    live.session = &session;
    for (;;) {
        const Result<OpenedPanel> opened = openPanelOnce(server, block);
        if (!opened) return opened.error();
        void *instance = opened->instance;
        const toolkit::RunReport &run = session.lastRun();
        // The edits are not lost with this instance: the next round starts from the same block and
        // is given the log's events through ready.
        if (opened->entered == serverOk && run.restarted) {
            ops.destroy(instance);
            continue;
        }
        // Stays without a block when the panel ended with result 0 and no error.
        Result<Edited> outcome = Edited{};
        if (opened->entered != serverOk) {
            outcome = failure("the panel could not be opened (interface entry gave " +
                              std::to_string(opened->entered) + ")");
        } else if (run.error && run.result == 0) {
            outcome = *run.error;
        } else if (run.result != 0) {
            // An error with OK can only have come as the panel closed (its
            // snapshot): the edits stand.
            // A disabled shader uses no channel.
            outcome = Edited{savedBlock(server, instance), run.error, ops.flags(instance) == 0};
        }
        ops.destroy(instance);
        return outcome;
    }
}

} // namespace tintaro::host::preview
