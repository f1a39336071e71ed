/*
 * Deals the frames missing from a cache to forked worker processes and gathers their pictures, so
 * that the caller need not wait for tracing. setScene and want change shared fields under state_
 * and then write a byte to a pipe. That wakes run, on its own thread, from its poll: it takes a
 * snapshot of the fields, replaces the crew when the scene or the cache's generation differs,
 * hands out frame numbers and reads the workers' messages. A worker answers a number with counts
 * of rows and then the whole picture, or with a failure, which stops work on that generation.
 */
#include "host/studio/render_worker.h"
#include "host/scene/shader_block.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "host/process/child.h"
#include "host/raycast/renderer.h"

namespace tintaro::host::studio {
namespace {

constexpr int bandRows = 8; // rows traced between reports of progress

// From a worker: a type byte, the frame, the payload's length, the payload.
enum : uint8_t { rowsMessage = 'R', frameMessage = 'F', failedMessage = 'X' };
// Nine bytes without padding: the type at 0, the frame at 1, the size at 5. The integers go in the
// machine's own byte order, as both ends run on the same one. A rows message takes 9 + 4 = 13
// bytes, a frame of 640 by 360 takes 9 + 691200.
constexpr std::size_t headerBytes = 1 + 4 + 4;

void send(int fd, uint8_t type, int32_t frame, const void *payload, uint32_t size) {
    uint8_t header[headerBytes];
    header[0] = type;
    std::memcpy(header + 1, &frame, 4);
    std::memcpy(header + 5, &size, 4);
    // _exit rather than exit: this process is a forked copy of the studio, whose exit handlers and
    // buffered output must not run a second time here.
    if (!process::writeAll(fd, std::span<const uint8_t>(header, headerBytes)) ||
        !process::writeAll(fd,
                           std::span<const uint8_t>(static_cast<const uint8_t *>(payload), size)))
        _exit(0); // the studio has gone
}

// A stream may deliver a frame number in pieces, so reading goes on until size bytes are in. False
// at the end of the stream or on an error, even part way; that is what ends the loop of
// renderFrames.
bool readWhole(int fd, void *into, std::size_t size) {
    auto *at = static_cast<uint8_t *>(into);
    while (size > 0) {
        const ssize_t n = ::read(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A worker: frames asked for on fd, each with fresh instances, so that a
// frame's picture is that of `render --frames N` whichever frames were
// rendered before it (the cache fills in any order).
int renderFrames(int fd, const Scene &scene, const ShaderOps &ops, int width, int height) {
    // The fork copied the studio's descriptors too. If a worker kept a copy of the studio's end of
    // another worker's socket, that one would not see its stream end when the studio closes it.
    process::closeDescriptorsBut(fd);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    int32_t frame = 0;
    while (readWhole(fd, &frame, sizeof frame)) {
        Renderer renderer(scene, ops);
        if (const Result<void> started = renderer.start(); !started) {
            const std::string why = describe(started.error());
            send(fd, failedMessage, frame, why.data(), static_cast<uint32_t>(why.size()));
            continue;
        }
        std::vector<uint8_t> pixels(rowBytes * static_cast<std::size_t>(height));
        renderer.beginFrame(frame);
        Image band;
        band.width = width;
        for (int row = 0; row < height; row += bandRows) {
            // The last band may be shorter: a height of 20 gives rows 0 to 8, 8 to 16 and 16 to
            // 20, reported as 8, 16 and 20 rows done. The reports carry the count alone; the
            // pixels follow in one message at the end.
            const int end = std::min(row + bandRows, height);
            band.height = end - row;
            band.rgb.assign(rowBytes * static_cast<std::size_t>(band.height), 0);
            renderer.traceRows(width, height, row, end, band);
            std::copy(band.rgb.begin(), band.rgb.end(),
                      pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes) * row);
            const int32_t done = end;
            send(fd, rowsMessage, frame, &done, sizeof done);
        }
        send(fd, frameMessage, frame, pixels.data(), static_cast<uint32_t>(pixels.size()));
    }
    return 0;
}

} // namespace

// The workers of one scene's generation, and the frame each is on.
struct RenderWorker::Crew {
    // A worker as the dealing thread sees it. frame is set while a number is out with the worker
    // and empty when it can take another; inbox keeps received bytes until they make a whole
    // message.
    struct Member {
        process::Child child;
        process::Fd fd;
        std::vector<uint8_t> inbox;
        std::optional<int> frame; // the one it renders
        int rows = 0;             // of it done
    };
    // Holding the scene keeps its address from being used again, so run can tell a new scene by
    // comparing pointers.
    std::shared_ptr<const Scene> scene;
    uint64_t generation = 0;
    std::vector<Member> members;
};

RenderWorker::RenderWorker(const ShaderOps &ops, FrameCache &cache, int width, int height,
                           std::function<void()> wake, int processes)
    : ops_(ops), cache_(cache), width_(width), height_(height), wake_(std::move(wake)),
      processes_(processes > 0
                     ? processes
                     : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))),
      wanted_(cache.first()) {
    if (Result<process::Pipe> pipe = process::makePipe(); pipe) poke_ = std::move(*pipe);
    // Started last, as run uses the fields set up before it.
    thread_ = std::thread([this] { run(); });
}

RenderWorker::~RenderWorker() {
    {
        // The flag must be up before the poke. The other way round the thread could use up the
        // byte, still find false and go back to a poll that has no timeout, and join would wait.
        const std::lock_guard lock(state_);
        stopping_ = true;
    }
    poke();
    thread_.join();
}

void RenderWorker::poke() {
    const uint8_t byte = 1;
    if (poke_.write.open()) (void)process::writeAll(poke_.write.get(), std::span(&byte, 1));
}

void RenderWorker::setScene(const Scene &scene) {
    // Copied before the lock is taken, so that a large scene does not hold up the dealing thread.
    // The scene and the cache's generation then change under one lock, and run sees them as a
    // pair.
    auto copy = std::make_shared<const Scene>(scene);
    {
        const std::lock_guard lock(state_);
        scene_ = std::move(copy);
        cache_.invalidate();
        failure_.clear();
    }
    poke();
}

void RenderWorker::want(int frame) {
    {
        const std::lock_guard lock(state_);
        wanted_ = frame;
    }
    cache_.focus(frame);
    poke();
}

RenderProgress RenderWorker::progress() const {
    const std::lock_guard lock(state_);
    return {cache_.count(), cache_.capacity(), rendering_ > 0 ? rowsDone_ : 0,
            rendering_ > 0 ? height_ : 0};
}

std::string RenderWorker::failure() const {
    const std::lock_guard lock(state_);
    return failure_;
}

void RenderWorker::run() {
    std::unique_ptr<Crew> crew;
    // Takes state_, which is not recursive, so it must be called without the lock held. A failure
    // of a generation already replaced is dropped: it says nothing about the scene there now.
    const auto fail = [&](uint64_t generation, const std::string &why) {
        const std::lock_guard lock(state_);
        if (cache_.generation() == generation) {
            failure_ = why;
            failedGeneration_ = generation;
        }
    };
    for (;;) {
        std::shared_ptr<const Scene> scene;
        uint64_t generation = 0;
        int wanted = 0;
        bool idle = false;
        {
            const std::lock_guard lock(state_);
            if (stopping_) return;
            scene = scene_;
            generation = cache_.generation();
            wanted = wanted_;
            idle = !scene || (failedGeneration_ != 0 && failedGeneration_ == generation);
        }
        if (idle || (crew && (crew->scene != scene || crew->generation != generation)))
            crew.reset(); // its frames are of a scene gone: ended mid-frame
        if (!idle && !crew) {
            crew = std::make_unique<Crew>();
            crew->scene = scene;
            crew->generation = generation;
            std::string why;
            // Where a slave may be, its first samples of a frame are the last
            // master sample of the frame its process rendered before: one
            // process then, so that this depends on the order of the frames
            // alone, as with the one render thread, not on the crew's timing.
            const int members = mayHaveSlaves(*scene) ? 1 : processes_;
            // A crew smaller than planned will do: the first failure ends the loop, and only an
            // empty crew counts as an error. With 8 planned and the sixth failing to start, five
            // render.
            for (int k = 0; k < members; ++k) {
                Result<process::Pipe> ends = process::makeSocketPair();
                if (!ends) {
                    why = ends.error().message;
                    break;
                }
                const int theirs = ends->write.get();
                Result<process::Child> child = process::startChild(
                    [&] { return renderFrames(theirs, *scene, ops_, width_, height_); });
                if (!child) {
                    why = child.error().message;
                    break;
                }
                crew->members.push_back({std::move(*child), std::move(ends->read), {}, {}, 0});
            }
            if (crew->members.empty()) {
                fail(generation, "cannot start the render workers: " + why);
                crew.reset();
                continue;
            }
        }
        // Idle workers take the missing frames nearest the one wanted.
        if (crew) {
            std::vector<int> order = cache_.missingNearest(wanted);
            for (Crew::Member &member : crew->members) {
                if (member.frame) continue;
                // The cache still lists a frame as missing while a worker is on it, so those
                // already dealt are passed over, including the ones dealt earlier in this loop.
                const auto next = std::find_if(order.begin(), order.end(), [&](int frame) {
                    return std::none_of(crew->members.begin(), crew->members.end(),
                                        [&](const Crew::Member &m) { return m.frame == frame; });
                });
                // If nothing is left for this member, nothing is left for those after it.
                if (next == order.end()) break;
                const int32_t frame = *next;
                if (!process::writeAll(member.fd.get(),
                                       std::span(reinterpret_cast<const uint8_t *>(&frame), 4)))
                    continue; // its end shows below
                member.frame = frame;
                member.rows = 0;
            }
        }
        {
            const std::lock_guard lock(state_);
            rowsDone_ = rendering_ = 0;
            if (crew)
                for (const Crew::Member &member : crew->members)
                    if (member.frame) {
                        ++rendering_;
                        rowsDone_ += member.rows;
                    }
        }
        // Slot 0 is the poke pipe and slot k + 1 is member k, so the crew's members must stay as
        // they are from here to the loop that reads the slots.
        std::vector<pollfd> ready{{poke_.read.get(), POLLIN, 0}};
        if (crew)
            for (const Crew::Member &member : crew->members)
                ready.push_back({member.fd.get(), POLLIN, 0});
        if (::poll(ready.data(), ready.size(), -1) < 0) continue;
        // Several pokes may be taken by one read; they need no counting, since each round looks at
        // the shared fields afresh.
        if ((ready[0].revents & POLLIN) != 0) {
            uint8_t bytes[64];
            (void)::read(poke_.read.get(), bytes, sizeof bytes);
        }
        if (!crew) continue;
        bool woke = false;
        for (std::size_t k = 0; k < crew->members.size() && crew; ++k) {
            Crew::Member &member = crew->members[k];
            if (ready[k + 1].revents == 0) continue;
            uint8_t buffer[1 << 16];
            const ssize_t n = ::recv(member.fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0) continue; // EINTR, EAGAIN: polled again
            // The end of the stream means the worker closed its end, so its ending is collected
            // for the message. The reset destroys the crew, and member with it, hence the break.
            if (n == 0) {
                const process::Ending ending = member.child.wait();
                fail(generation, "a render worker stopped (" + process::endingText(ending) + ")");
                crew.reset();
                break;
            }
            member.inbox.insert(member.inbox.end(), buffer, buffer + n);
            while (member.inbox.size() >= headerBytes) {
                int32_t frame = 0;
                uint32_t size = 0;
                std::memcpy(&frame, member.inbox.data() + 1, 4);
                std::memcpy(&size, member.inbox.data() + 5, 4);
                // The rest of the message has not arrived yet. With a size of 4, an inbox of 12
                // bytes holds 3 of payload and waits, one of 13 goes on. The loop's condition
                // keeps the subtraction from wrapping below zero.
                if (member.inbox.size() - headerBytes < size) break;
                const uint8_t type = member.inbox[0];
                const auto payload = member.inbox.begin() + headerBytes;
                if (type == rowsMessage && size == 4) {
                    int32_t rows = 0;
                    std::memcpy(&rows, &*payload, 4);
                    member.rows = rows;
                } else if (type == frameMessage &&
                           size == static_cast<std::size_t>(width_) * height_ * 3) {
                    Image image;
                    image.width = width_;
                    image.height = height_;
                    image.rgb.assign(payload, payload + size);
                    (void)cache_.store(generation, frame, std::move(image));
                    member.frame.reset();
                } else if (type == failedMessage) {
                    fail(generation, std::string(payload, payload + size));
                    member.frame.reset();
                }
                member.inbox.erase(member.inbox.begin(), payload + size);
                woke = true;
            }
        }
        // Reset only after the loop, which still walks the members when a failure message comes
        // in. The next round finds the generation failed and starts no new crew for it.
        if (crew) {
            const std::lock_guard lock(state_);
            if (failedGeneration_ == generation && generation != 0) crew.reset();
        }
        // Called once a round, however many messages came, and without state_ held, so that wake_
        // may itself call progress or failure.
        if (woke) wake_();
    }
}

} // namespace tintaro::host::studio
