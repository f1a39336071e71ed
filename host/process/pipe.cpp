/*
 * Makes pipes and socket pairs whose ends close themselves, and repeats read and write until
 * everything is through, since one call may move fewer bytes than asked or be cut short by a
 * signal.
 */
#include "host/process/pipe.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tintaro::host::process {

Fd &Fd::operator=(Fd &&other) noexcept {
    // Without this check, self-assignment would close the descriptor it is meant to keep.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void Fd::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Result<Pipe> makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return failure(std::string("cannot make a pipe: ") + std::strerror(errno));
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

Result<Pipe> makeSocketPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return failure(std::strerror(errno));
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

std::string readAll(int fd, std::size_t limit) {
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        // This cannot wrap, as the loop returns once limit is reached. With limit 100000 and full
        // reads, 65536 bytes are kept, then 34464, and the rest of the buffer is dropped.
        const std::size_t room = limit - text.size();
        text.append(buffer, std::min(static_cast<std::size_t>(n), room));
        if (text.size() >= limit) return text;
    }
}

bool writeAll(int fd, std::span<const uint8_t> bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // send fails with ENOTSOCK on a pipe or file, which then goes through write, where SIGPIPE
        // can still be raised.
        ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAll(int fd, std::string_view text) {
    return writeAll(fd, std::span(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
}

} // namespace tintaro::host::process
