// The preview worker: a process of its own holding a copy of the shader's
// instance and the same panel, headless, fed the window's input events. For
// each picture it forks itself with the panel open; the copy presses OK
// (cancelling any dialog open over the panel), renders what the instance
// then holds and exits, while the worker keeps its panel open for the next
// event. A fork costs the same after any number of events, where giving a
// fresh copy the whole session again grows with it. Events that come while
// a picture is being made are all taken before the next one: the newest
// state is the one drawn, at a quarter of the pixels first, then whole.
// Each picture's rows are dealt to a few forks of the copy (the module
// shades one sample at a time per process), joined by the copy.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/errors/result.h"
#include "host/image/png_writer.h"
#include "host/loader/shader_server.h"
#include "host/preview/event_log.h"
#include "host/preview/preview_scene.h"
#include "host/process/child.h"

namespace tintaro::host::preview {

struct PreviewSetup {
    const ShaderServer *server = nullptr; // loaded in this process; the worker keeps its copy
    std::vector<uint8_t> block;           // what the instance starts from
    PreviewScene stage;                   // rendered with the edited block in its place
    int32_t frame = 0;
    int width = 320, height = 240;
    // Where the window's session leaves the bytes its file requester's
    // answers read (ReplayFiles): the copy's Load reads those.
    std::string answers;
    // Processes that share each picture's rows (the worker's copy and forks
    // of it); 0: as many as the machine has cores, at most four. A scene
    // with a slave surface is drawn by one: a slave takes the values of the
    // master sample before it, which a split would change.
    int processes = 0;
};

struct PreviewPicture {
    std::size_t events = 0;  // the state after this many events of the session
    uint32_t generation = 0; // of truncations: one made before the last is dropped unseen
    bool whole = false;      // the full size; else the quarter-size first picture
    bool final = false;      // the panel was closed with OK: the state it committed
    Image image;
    std::vector<uint8_t> block; // final: what the worker's instance saved
    std::string error;          // the picture could not be made: why (no image then)
};

// A picture in the wire form (the payload of its message) and read back,
// field by field, every size checked against what is there; a flags byte
// with bits beyond whole and final is refused, so that a picture that reads
// writes back to the same bytes.
std::vector<uint8_t> encodePicture(const PreviewPicture &picture);
Result<PreviewPicture> decodePicture(std::span<const uint8_t> bytes);

class PreviewWorker {
  public:
    // Forks the worker. Call before anything that a fork must not copy is
    // started (a window's display connection).
    static Result<std::unique_ptr<PreviewWorker>> start(PreviewSetup setup);
    // Closes the worker's input; waits a little for it to end, then kills it.
    ~PreviewWorker();
    PreviewWorker(const PreviewWorker &) = delete;
    PreviewWorker &operator=(const PreviewWorker &) = delete;

    Result<void> send(const InputEvent &event);
    // The worker's state goes back to the one after the first events of its session (undo).
    Result<void> truncate(std::size_t events);
    // The next picture that came, waiting up to timeoutMs for one; nullopt
    // when none came. An error when the worker has stopped.
    Result<std::optional<PreviewPicture>> take(int timeoutMs);
    // Waits for the picture of the state the worker committed on OK.
    Result<PreviewPicture> finish(int timeoutMs);
    // Events in the worker's session as sent.
    std::size_t events() const { return events_; }
    pid_t pid() const { return child_.pid(); }

  private:
    PreviewWorker(process::Child child, int fd) : child_(std::move(child)), fd_(fd) {}
    Result<void> write(const std::vector<uint8_t> &message);
    // Reads what has come, waiting up to timeoutMs; an error when the worker stopped.
    Result<void> receive(int timeoutMs);
    Error stopped();

    process::Child child_;
    int fd_ = -1;
    std::size_t events_ = 0;
    uint32_t generation_ = 0; // truncations sent
    std::vector<uint8_t> inbox_;
    std::optional<Error> dead_;
    bool reaped_ = false;
};

} // namespace tintaro::host::preview
