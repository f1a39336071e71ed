#include "host/preview/worker.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>
#include <thread>

#include "host/preview/panel_session.h"
#include "host/preview/wire_form.h"
#include "host/process/pipe.h"
#include "host/raycast/renderer.h"
#include "host/scene/shader_block.h"
#include "host/services/host_services.h"
#include "host/toolkit/toolkit.h"

namespace tintaro::host::preview {

namespace {

// Messages both ways: a type byte, a 32-bit length, the payload.
enum : uint8_t { eventMessage = 'E', truncateMessage = 'T', pictureMessage = 'P' };
// One type byte and four length bytes.
constexpr std::size_t headerBytes = 5;
// 64 MiB. The largest picture, 4096 x 4096 x 3 = 50331648 bytes, fits with room for its block and
// error text.
constexpr uint32_t largestMessage = 64u << 20;
constexpr int largestSide = 4096;

using wire::get32;
using wire::put32;

std::vector<uint8_t> framed(uint8_t type, const std::vector<uint8_t> &payload) {
    base::ByteWriter message;
    message.u8(type);
    put32(message, static_cast<uint32_t>(payload.size()));
    message.bytes(payload.data(), payload.size());
    return message.take();
}

// A whole message at the front of inbox: its type and payload, removed; nullopt when not all there.
struct Message {
    uint8_t type = 0;
    std::vector<uint8_t> payload;
};
Result<std::optional<Message>> nextMessage(std::vector<uint8_t> &inbox) {
    if (inbox.size() < headerBytes) return std::optional<Message>();
    const uint32_t size = get32(inbox, 1);
    if (size > largestMessage) return failure("a preview message too large to be one");
    // The header check above keeps this subtraction from wrapping. With 12 bytes in and a length
    // of 10, 7 are there, so the message waits.
    if (inbox.size() - headerBytes < size) return std::optional<Message>();
    Message message{inbox[0], std::vector<uint8_t>(inbox.begin() + headerBytes,
                                                   inbox.begin() + headerBytes + size)};
    inbox.erase(inbox.begin(), inbox.begin() + headerBytes + size);
    return std::optional<Message>(std::move(message));
}

// Appends what has come on fd to inbox, without waiting; false once its other end closed.
bool drain(int fd, std::vector<uint8_t> &inbox) {
    uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        // What was received before the close is already in inbox and can still be read as
        // messages.
        if (n == 0) return false;
        // An empty socket ends up here through EAGAIN; the other end still counts as open.
        if (n < 0) return true;
        inbox.insert(inbox.end(), buffer, buffer + n);
    }
}

// The flags byte's bits: any other is refused, so that what reads writes back the same.
enum : uint8_t { wholeFlag = 1, finalFlag = 2 };

} // namespace

std::vector<uint8_t> encodePicture(const PreviewPicture &picture) {
    base::ByteWriter payload;
    put32(payload, static_cast<uint32_t>(picture.events));
    put32(payload, picture.generation);
    payload.u8(
        static_cast<uint8_t>((picture.whole ? wholeFlag : 0) | (picture.final ? finalFlag : 0)));
    payload.i32(picture.image.width);
    payload.i32(picture.image.height);
    payload.bytes(picture.image.rgb.data(), picture.image.rgb.size());
    put32(payload, static_cast<uint32_t>(picture.block.size()));
    payload.bytes(picture.block.data(), picture.block.size());
    put32(payload, static_cast<uint32_t>(picture.error.size()));
    payload.bytes(picture.error.data(), picture.error.size());
    return payload.take();
}

Result<PreviewPicture> decodePicture(std::span<const uint8_t> bytes) {
    const auto refuse = [] { return failure("a preview picture that does not read"); };
    base::ByteReader reader(bytes);
    const auto take32 = [&](uint32_t &value) { return wire::take32(reader, value); };
    PreviewPicture picture;
    uint32_t events = 0, generation = 0, width = 0, height = 0, blockSize = 0, errorSize = 0;
    uint8_t flags = 0;
    if (!take32(events) || !take32(generation) || !reader.u8(flags) ||
        (flags & ~(wholeFlag | finalFlag)) != 0)
        return refuse();
    if (!take32(width) || !take32(height) || width > largestSide || height > largestSide)
        return refuse();
    const std::size_t pixels = std::size_t{width} * height * 3;
    if (reader.remaining() < pixels) return refuse();
    picture.events = events;
    picture.generation = generation;
    picture.whole = (flags & wholeFlag) != 0;
    picture.final = (flags & finalFlag) != 0;
    picture.image.width = static_cast<int>(width);
    picture.image.height = static_cast<int>(height);
    picture.image.rgb.resize(pixels);
    (void)reader.bytes(picture.image.rgb.data(), pixels);
    if (!take32(blockSize) || reader.remaining() < blockSize) return refuse();
    picture.block.resize(blockSize);
    (void)reader.bytes(picture.block.data(), blockSize);
    if (!take32(errorSize) || reader.remaining() != errorSize) return refuse();
    picture.error.resize(errorSize);
    (void)reader.bytes(picture.error.data(), errorSize);
    return picture;
}

namespace {

std::vector<uint8_t> pictureBytes(const PreviewPicture &picture) {
    return framed(pictureMessage, encodePicture(picture));
}

// ---- the worker ------------------------------------------------------------------

struct Worker {
    int fd = -1;
    PreviewSetup setup;
    std::vector<uint8_t> inbox;
    std::vector<InputEvent> log;
    uint32_t generation = 0; // truncations taken
    bool due = true;         // the state now has no whole picture yet
    bool quarterOut = false; // its quarter-size picture went out
    bool ended = false;      // the window's side closed: nothing more comes
    // In a picture's fork: the panel is being closed with OK, and then:
    bool committing = false;
    bool quarter = false;
    int pictureFd = -1;
    // Its forks that drew rows, left to end on their own once the picture is out.
    std::vector<process::Child> finishing;
    // The toolkit's machinery showing the panel now, and the truncations' replay.
    toolkit::Modal *modal = nullptr;
    // Its copy of the panel never reaches the user's files.
    Replay replay{false};
};

// One per process. A fork gets its own copy, so what it sets here does not reach the worker it
// came from.
Worker &worker() {
    static Worker instance;
    return instance;
}

// Reads what is there, waiting up to timeoutMs (-1: until something comes).
void readInput(Worker &w, int timeoutMs) {
    pollfd ready{w.fd, POLLIN, 0};
    // A timeout or an interrupted poll just returns; the loop in run comes round again.
    if (poll(&ready, 1, timeoutMs) <= 0) return;
    if (!drain(w.fd, w.inbox)) w.ended = true;
}

// How many processes draw a picture of scene: one where a slave may be.
int processesFor(const Scene &scene, int asked) {
    if (mayHaveSlaves(scene)) return 1;
    if (asked > 0) return asked;
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

// Rows of a picture made by `processes` processes: the one here traces
// rows 0, n, 2n, ..., fork k rows k, k + n, ... (interleaved, so that each
// has its share of the costly rows) into a mapping they share. Each fork
// has its own copy of the instances after frameUpdate, and says it is done
// by closing its end of a pipe without waiting for its own end (a process's
// exit takes longer than its rows). A fork that fails leaves its rows to
// this one, so the picture is whole either way.
void traceShared(Renderer &renderer, int width, int height, int processes, Image &image,
                 std::vector<process::Child> &finishing) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    const auto traceSet = [&](int k, int n, uint8_t *into) {
        Image row;
        row.width = width;
        row.height = 1;
        row.rgb.assign(rowBytes, 0);
        for (int y = k; y < height; y += n) {
            renderer.traceRows(width, height, y, y + 1, row);
            std::memcpy(into + rowBytes * static_cast<std::size_t>(y), row.rgb.data(), rowBytes);
        }
    };
    const int n = std::min(processes, height);
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(height);
    void *mapped =
        n > 1 ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)
              : MAP_FAILED;
    if (mapped == MAP_FAILED) {
        traceSet(0, 1, image.rgb.data());
        return;
    }
    auto *shared = static_cast<uint8_t *>(mapped);
    struct Fork {
        process::Child child;
        process::Fd done; // reads its end once it has finished or died
    };
    std::vector<std::optional<Fork>> forks(static_cast<std::size_t>(n));
    for (int k = 1; k < n; ++k) {
        Result<process::Pipe> pipe = process::makePipe();
        if (!pipe) continue;
        const int doneFd = pipe->write.get();
        Result<process::Child> child = process::startChild([&, k, doneFd] {
            process::closeDescriptorsBut(doneFd); // the picture's pipe among them
            traceSet(k, n, shared);
            const uint8_t finished = 1;
            return process::writeAll(doneFd, std::span(&finished, 1)) ? 0 : 1;
        });
        if (child)
            forks[static_cast<std::size_t>(k)] = Fork{std::move(*child), std::move(pipe->read)};
        pipe->write.close(); // the fork's alone, so that its death reads as the end
    }
    traceSet(0, n, shared);
    for (int k = 1; k < n; ++k) {
        const std::optional<Fork> &fork = forks[static_cast<std::size_t>(k)];
        if (!fork || process::readAll(fork->done.get(), 1) != "\x01") traceSet(k, n, shared);
        if (fork) finishing.push_back(std::move(forks[static_cast<std::size_t>(k)]->child));
    }
    std::memcpy(image.rgb.data(), shared, image.rgb.size());
    munmap(mapped, bytes);
}

Image render(Worker &w, const std::vector<uint8_t> &block, bool quarter, std::string &error) {
    Scene scene = w.setup.stage.scene;
    scene.surfaces[static_cast<std::size_t>(w.setup.stage.surface)]
        .shaderBlocks[static_cast<std::size_t>(w.setup.stage.shader)] = block;
    Renderer renderer(scene, w.setup.server->ops);
    Image image;
    if (const Result<void> started = renderer.start(); !started) {
        error = describe(started.error());
        return image;
    }
    // A quarter of the pixels: half the width and half the height.
    const int width = quarter ? std::max(1, w.setup.width / 2) : w.setup.width;
    const int height = quarter ? std::max(1, w.setup.height / 2) : w.setup.height;
    image.width = width;
    image.height = height;
    image.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
    renderer.beginFrame(w.setup.frame);
    // The quarter picture is drawn by one: its rows cost less than the forks.
    const int processes = quarter ? 1 : processesFor(scene, w.setup.processes);
    traceShared(renderer, width, height, processes, image, w.finishing);
    return image;
}

// A picture of the panel's state now, made in a fork of this process.
void makePicture(Worker &w, toolkit::Panel &panel) {
    Result<process::Pipe> pipe = process::makePipe();
    if (!pipe) return;
    Result<std::optional<process::Child>> forked = process::forkSelf();
    if (!forked) return;
    if (!*forked) {
        // The copy: it closes the panel with OK and renders what that leaves.
        pipe->read.close();
        w.committing = true;
        w.modal->keepEdits = true; // a colour dialog open shows its colour
        w.quarter = !w.quarterOut;
        w.pictureFd = pipe->write.release();
        panel.close(w.modal->outermost(panel) ? 1 : 0);
        return;
    }
    pipe->write.close();
    // Each picture is passed on as soon as it is whole, before the copy's end
    // (which waits for its memory to be given back). An event that comes
    // before the whole picture makes it stale: the copy is stopped.
    std::vector<uint8_t> bytes;
    bool first = true, stale = false;
    const auto complete = [&] {
        return bytes.size() >= headerBytes && bytes.size() - headerBytes >= get32(bytes, 1);
    };
    for (;;) {
        if (complete()) {
            const std::size_t size = headerBytes + get32(bytes, 1);
            // Its flags follow the events and the generation; one too short reads as whole.
            const bool whole = size <= headerBytes + 8 || (bytes[headerBytes + 8] & 1) != 0;
            if (!process::writeAll(w.fd, std::span(bytes).first(size))) w.ended = true;
            bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
            w.quarterOut = true;
            first = false;
            if (whole || w.ended) {
                w.due = false;
                break;
            }
            continue;
        }
        pollfd ready[2] = {{pipe->read.get(), POLLIN, 0}, {w.fd, POLLIN, 0}};
        if (poll(ready, first ? 1 : 2, -1) < 0) continue;
        if (!first && ready[1].revents != 0) {
            stale = true;
            break;
        }
        uint8_t buffer[1 << 16];
        const ssize_t n = ::read(pipe->read.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    pipe->read.close();
    if (stale) {
        (void)(*forked)->kill();
        return;
    }
    const process::Ending ending = (*forked)->wait();
    if (!w.due) return;
    // One that failed is not tried again until the next edit.
    PreviewPicture failed;
    failed.events = w.log.size();
    failed.generation = w.generation;
    failed.whole = true;
    failed.error = "the preview's render stopped (" + process::endingText(ending) + ")";
    if (!process::writeAll(w.fd, pictureBytes(failed))) w.ended = true;
    w.quarterOut = true;
    w.due = false;
}

class FeedFrontEnd final : public toolkit::FrontEnd {
  public:
    void run(toolkit::Panel &panel, toolkit::Modal &modal) override {
        Worker &w = worker();
        w.modal = &modal;
        while (!panel.closing) {
            if (w.committing) return panel.close(modal.outermost(panel) ? 1 : 0);
            if (w.ended) return panel.close(0);
            if (w.inbox.size() < headerBytes || !complete(w)) readInput(w, w.due ? 0 : -1);
            bool took = false;
            while (!panel.closing && !w.committing) {
                Result<std::optional<Message>> message = nextMessage(w.inbox);
                if (!message) {
                    w.ended = true;
                    break;
                }
                if (!*message) break;
                took = true;
                if (!give(panel, **message)) return;
            }
            if (panel.closing || w.committing || w.ended) continue;
            if (!took && w.due && !complete(w)) makePicture(w, panel);
        }
    }

  private:
    static bool complete(const Worker &w) {
        // The size test comes first because get32 needs the whole header.
        return w.inbox.size() >= headerBytes && w.inbox.size() - headerBytes >= get32(w.inbox, 1);
    }

    // false when the panels are closing for a restart.
    static bool give(toolkit::Panel &panel, const Message &message) {
        Worker &w = worker();
        if (message.type == eventMessage) {
            const Result<InputEvent> event = decodeEvent(message.payload);
            if (!event) {
                w.ended = true;
                return true;
            }
            w.log.push_back(*event);
            w.due = true;
            w.quarterOut = false;
            w.replay.replayedLast = false;
            w.modal->give(panel, *event);
            return true;
        }
        if (message.type == truncateMessage && message.payload.size() == 4) {
            const std::size_t count = get32(message.payload, 0);
            if (count < w.log.size()) w.log.resize(count);
            ++w.generation;
            w.due = true;
            w.quarterOut = false;
            w.replay.restart(*w.modal, w.log);
            return false;
        }
        w.ended = true;
        return true;
    }
};

// The panel opened again after a truncation is given the log first.
class WorkerClient final : public toolkit::Client {
  public:
    void ready(toolkit::Panel &panel, toolkit::Modal &modal) override {
        worker().replay.into(panel, modal);
    }
    std::string fileForModule(const std::string &chosen) override {
        Replay &replay = worker().replay;
        return replay.files.forModule(chosen, replay.replayedLast);
    }
    std::string fileForUser(const std::string &text) override {
        return worker().replay.files.forUser(text);
    }
};

[[noreturn]] void runWorker(int fd, PreviewSetup setup) {
    Worker &w = worker();
    w.fd = fd;
    w.setup = std::move(setup);
    w.replay.files.readAnswersFrom(w.setup.answers);
    // The module's messages are the window's to show: its copy here would
    // repeat them. What fails here is told through the socket or its end.
    if (const int null = open("/dev/null", O_WRONLY); null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        close(null);
    }
    // A session of its own: what the window's session heard and showed is not this copy's.
    WorkerClient client;
    toolkit::Session session({}, &client, std::make_unique<FeedFrontEnd>());
    const ShaderServer &server = *w.setup.server;
    const toolkit::Served served(*server.host, session);
    for (;;) {
        const Result<OpenedPanel> opened = openPanelOnce(server, w.setup.block);
        if (!opened) {
            w.replay.files.discard();
            _exit(3);
        }
        const toolkit::RunReport &run = session.lastRun();
        if (w.committing) {
            // The quarter picture, when it is due, then the whole one: the
            // worker takes the second only while no newer event has come.
            const std::vector<uint8_t> block = savedBlock(server, opened->instance);
            for (const bool quarter : {true, false}) {
                if (quarter && !w.quarter) continue;
                PreviewPicture picture;
                picture.events = w.log.size();
                picture.generation = w.generation;
                picture.whole = !quarter;
                picture.image = render(w, block, quarter, picture.error);
                if (!process::writeAll(w.pictureFd, pictureBytes(picture))) _exit(4);
                if (!picture.error.empty()) break;
            }
            _exit(0);
        }
        if (run.restarted) {
            server.ops.destroy(opened->instance);
            continue;
        }
        if (run.result != 0 && !w.ended) {
            PreviewPicture picture;
            picture.events = w.log.size();
            picture.generation = w.generation;
            picture.whole = picture.final = true;
            picture.block = savedBlock(server, opened->instance);
            picture.image = render(w, picture.block, false, picture.error);
            process::writeAll(w.fd, pictureBytes(picture));
        }
        w.replay.files.discard();
        _exit(0);
    }
}

} // namespace

Result<std::unique_ptr<PreviewWorker>> PreviewWorker::start(PreviewSetup setup) {
    if (setup.server == nullptr) return failure("the preview has no module");
    if (setup.width < 2 || setup.height < 2 || setup.width > largestSide ||
        setup.height > largestSide)
        return failure("the preview's size is out of range");
    Result<process::Pipe> ends = process::makeSocketPair();
    if (!ends) return failure("cannot start the preview worker: " + ends.error().message);
    Result<std::optional<process::Child>> forked = process::forkSelf();
    if (!forked) return failure("cannot start the preview worker: " + forked.error().message);
    if (!*forked) {
        ends->read.close();
        runWorker(ends->write.release(), std::move(setup));
    }
    return std::unique_ptr<PreviewWorker>(
        new PreviewWorker(std::move(**forked), ends->read.release()));
}

PreviewWorker::~PreviewWorker() {
    close(fd_);
    // It ends when its input closes; one that does not within a second is stopped.
    if (!reaped_) (void)child_.stop(std::chrono::seconds(1));
}

Error PreviewWorker::stopped() {
    if (dead_) return *dead_;
    std::string how = "it closed its end";
    // It closed its socket: it is ending, if not gone already.
    if (!reaped_)
        if (const std::optional<process::Ending> ending = child_.waitFor(std::chrono::seconds(1))) {
            reaped_ = true;
            how = process::endingText(*ending);
        }
    dead_ = failure("the preview worker stopped (" + how + ")");
    return *dead_;
}

Result<void> PreviewWorker::write(const std::vector<uint8_t> &message) {
    if (dead_) return *dead_;
    // Pictures are read while writing, so that neither side waits on the other.
    std::size_t at = 0;
    while (at < message.size()) {
        const ssize_t n =
            ::send(fd_, message.data() + at, message.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            at += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full socket buffer is not an error; the poll below waits for room.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return stopped();
        pollfd ready{fd_, POLLIN | POLLOUT, 0};
        // Ten seconds with neither room to write nor anything to read counts as dead.
        if (poll(&ready, 1, 10000) <= 0) {
            dead_ = failure("the preview worker does not answer");
            return *dead_;
        }
        // The bytes gather in inbox_ until take turns them into pictures.
        if ((ready.revents & POLLIN) != 0)
            if (Result<void> got = receive(0); !got) return got;
    }
    return {};
}

Result<void> PreviewWorker::send(const InputEvent &event) {
    std::vector<uint8_t> payload;
    encodeEvent(event, payload);
    if (Result<void> sent = write(framed(eventMessage, payload)); !sent) return sent;
    // Counted after the write, so a failed send leaves the number alone.
    ++events_;
    return {};
}

Result<void> PreviewWorker::truncate(std::size_t events) {
    base::ByteWriter payload;
    put32(payload, static_cast<uint32_t>(events));
    if (Result<void> sent = write(framed(truncateMessage, payload.data())); !sent) return sent;
    events_ = std::min(events_, events);
    ++generation_;
    return {};
}

Result<void> PreviewWorker::receive(int timeoutMs) {
    if (dead_) return *dead_;
    pollfd ready{fd_, POLLIN, 0};
    const int got = poll(&ready, 1, timeoutMs);
    // A timeout is no failure; callers see from inbox_ whether anything came.
    if (got <= 0) return {};
    if (!drain(fd_, inbox_)) return stopped();
    return {};
}

Result<std::optional<PreviewPicture>> PreviewWorker::take(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool looked = false;
    for (;;) {
        Result<std::optional<Message>> message = nextMessage(inbox_);
        if (!message) {
            dead_ = message.error();
            return *dead_;
        }
        if (*message) {
            if ((*message)->type != pictureMessage)
                return failure("the preview worker sent a message of an unknown kind");
            Result<PreviewPicture> picture = decodePicture((*message)->payload);
            if (!picture) return picture.error();
            // Drawn before the last undo reached the worker: a state no longer there.
            if (picture->generation != generation_) continue;
            return std::optional<PreviewPicture>(std::move(*picture));
        }
        // Pictures that came before it stopped are given first.
        if (dead_) return *dead_;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (looked && (timeoutMs == 0 || (timeoutMs > 0 && left.count() <= 0)))
            return std::optional<PreviewPicture>();
        looked = true;
        (void)receive(timeoutMs < 0 ? -1 : static_cast<int>(std::max<long long>(left.count(), 0)));
    }
}

Result<PreviewPicture> PreviewWorker::finish(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return failure("the preview worker did not finish in time");
        // The time left shrinks with each pass, so earlier pictures do not extend the limit: 20 s
        // into a 60 s wait, take gets 40000.
        Result<std::optional<PreviewPicture>> picture = take(static_cast<int>(left.count()));
        if (!picture) return picture.error();
        // Pictures that are not final are dropped here, as the committed state replaces them.
        if (*picture && (*picture)->final) return std::move(**picture);
    }
}

} // namespace tintaro::host::preview
