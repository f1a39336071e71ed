#include "host/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace tintaro::host {
namespace {

std::string reason(int code) { return std::strerror(code); }

std::string folderOf(const std::string &path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// path with every symlink at its end followed: the file a write must replace.
// A dangling link gives the path it points at.
Result<std::string> followLinks(const std::string &path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) return failure(reason(errno));
        target.resize(static_cast<std::size_t>(length));
        current = target.starts_with('/') ? target : folderOf(current) + "/" + target;
    }
    return failure(reason(ELOOP));
}

// Writes all of contents to fd; false with errno set.
bool writeAll(int fd, std::span<const uint8_t> contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t wrote = ::write(fd, contents.data() + done, contents.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// A device, a FIFO or a socket: written in place, never replaced.
Result<void> writeSpecial(const std::string &target, std::span<const uint8_t> contents) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return failure(reason(errno));
    const bool wrote = writeAll(fd, contents);
    const int code = errno;
    if (::close(fd) != 0 && wrote) return failure(reason(errno));
    if (!wrote) return failure(reason(code));
    return {};
}

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A new file of a unique name in folder, made with O_EXCL so it never takes
// another file's place. The name is short whatever the target's length.
int createTemporary(const std::string &folder, std::string &name) {
    name = folder + "/.tintaro-XXXXXX.tmp";
    return ::mkostemps(name.data(), 4, O_CLOEXEC);
}

Result<void> replaceRegular(const std::string &target, bool exists, mode_t mode,
                            std::span<const uint8_t> contents) {
    const std::string folder = folderOf(target);
    std::string temporary;
    const int fd = createTemporary(folder, temporary);
    if (fd < 0) {
        const int code = errno;
        if (exists && (code == EACCES || code == EROFS || code == EPERM))
            return failure("its folder '" + folder + "' is not writable (" + reason(code) +
                           "), so the file cannot be replaced");
        return failure(reason(code));
    }
    bool done = ::fchmod(fd, mode) == 0 && writeAll(fd, contents) && ::fsync(fd) == 0;
    int code = errno;
    if (::close(fd) != 0 && done) done = false, code = errno;
    if (done && ::rename(temporary.c_str(), target.c_str()) != 0) done = false, code = errno;
    if (!done) {
        ::unlink(temporary.c_str());
        return failure(reason(code));
    }
    return {};
}

Result<void> writeTo(const std::string &path, std::span<const uint8_t> contents) {
    const Result<std::string> target = followLinks(path);
    if (!target) return target.error();
    struct stat status {};
    if (::stat(target->c_str(), &status) != 0) {
        if (errno != ENOENT) return failure(reason(errno));
        return replaceRegular(*target, false, newFileMode(), contents);
    }
    if (S_ISDIR(status.st_mode)) return failure(reason(EISDIR));
    if (!S_ISREG(status.st_mode)) return writeSpecial(*target, contents);
    // The write bits as well as access(): root may write anything, but a file
    // its owner made read-only is not to be replaced.
    if ((status.st_mode & 0222) == 0 || ::access(target->c_str(), W_OK) != 0)
        return failure("the file is read-only");
    return replaceRegular(*target, true, status.st_mode & 07777, contents);
}

} // namespace

Result<void> writeFile(const std::string &path, std::span<const uint8_t> contents) {
    if (path.empty()) return failure("cannot write a file of an empty name");
    const Result<void> written = writeTo(path, contents);
    if (!written) return failure("cannot write '" + path + "': " + written.error().message);
    return {};
}

Result<void> writeFile(const std::string &path, std::string_view contents) {
    return writeFile(path,
                     std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(contents.data()),
                                              contents.size()));
}

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

} // namespace tintaro::host
