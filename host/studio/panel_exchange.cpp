/*
 * Moves a scene to the panel's process and a settings block back over one socket pair. No lengths
 * are sent: in both directions the end of the sender's stream marks the end of the data. The
 * studio sends the text and ends its sending, then calls receiveSome until it returns false; the
 * panel reads to the end of the text and later sends its block and closes. Both readers refuse
 * more than maxTextFileBytes, and calls broken off by a signal are tried again.
 */
#include "host/studio/panel_exchange.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/scene/text_file.h"

namespace tintaro::host::studio {
namespace {

Error systemError(const std::string &what) { return failure(what + ": " + std::strerror(errno)); }

// Writes all of bytes; MSG_NOSIGNAL: a peer that is gone is an error, not SIGPIPE.
Result<void> sendAll(int fd, const char *bytes, std::size_t size, const char *what) {
    while (size > 0) {
        const ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0) return systemError(what);
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return {};
}

} // namespace

Result<PanelChannel> openPanelChannel() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return systemError("cannot open a channel to the panel");
    return PanelChannel{ends[0], ends[1]};
}

Result<void> sendScene(int fd, std::string_view text) {
    if (Result<void> sent =
            sendAll(fd, text.data(), text.size(), "cannot send the panel the scene");
        !sent)
        return sent;
    // Only the writing half is shut: the panel's read then returns 0, which tells it the scene is
    // whole, while fd stays open for the block to come back. Without this each side would wait for
    // the other.
    if (shutdown(fd, SHUT_WR) != 0) return systemError("cannot send the panel the scene");
    return {};
}

Result<bool> receiveSome(int fd, std::vector<uint8_t> &block) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || ((flags & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0))
        return systemError("cannot read the panel's settings");
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) return false;
        if (n < 0 && errno == EINTR) continue;
        // Nothing more for now. What was read stays in block, and the next call appends to it.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n < 0) return systemError("cannot read the panel's settings");
        if (block.size() + static_cast<std::size_t>(n) > maxTextFileBytes)
            return failure("the panel sent more than a scene may hold");
        block.insert(block.end(), buffer, buffer + n);
    }
}

Result<std::string> readSceneFromStudio(int fd) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) return text;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return systemError("cannot read the scene from the studio");
        if (text.size() + static_cast<std::size_t>(n) > maxTextFileBytes)
            return failure("the studio sent more than a scene may hold");
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

Result<void> sendBlockToStudio(int fd, std::span<const uint8_t> block) {
    Result<void> sent = sendAll(fd, reinterpret_cast<const char *>(block.data()), block.size(),
                                "cannot hand the settings back to the studio");
    // close stands first in the condition so that fd is closed even when the sending failed; the
    // error of the sending is then the one returned.
    if (close(fd) != 0 && sent) return systemError("cannot hand the settings back to the studio");
    return sent;
}

} // namespace tintaro::host::studio
