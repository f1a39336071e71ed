// Pipes between a parent and its children, and the whole reads and writes
// over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "host/errors/result.h"

namespace tintaro::host::process {

// A file descriptor, closed when dropped.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { close(); }
    Fd(Fd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd &operator=(Fd &&other) noexcept;
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    void close();
    // Gives up the descriptor without closing it.
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_ = -1;
};

// Both ends close on exec, so that a program a child runs holds neither.
struct Pipe {
    Fd read, write;
};
// A pipe; the error says "cannot make a pipe: REASON".
Result<Pipe> makePipe();
// A connected pair of stream sockets, close-on-exec; the error's message is the system's reason.
Result<Pipe> makeSocketPair();

// Reads fd to its end (or an error), at most limit bytes kept; a signal's
// interruption is retried.
std::string readAll(int fd, std::size_t limit = SIZE_MAX);
// Writes all of bytes; false when the other end is gone or on an error.
// Sockets are written without SIGPIPE.
bool writeAll(int fd, std::span<const uint8_t> bytes);
bool writeAll(int fd, std::string_view text);

} // namespace tintaro::host::process
