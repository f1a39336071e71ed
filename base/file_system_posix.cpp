// The file layer on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/file_system.h"
#include "base/planned_fault.h"

namespace tintaro::base::files {

namespace {

std::string reason(int code) { return std::strerror(code); }

// A fault of step with the reason of errno, as it is now.
Fault systemFault(Step step) { return {step, reason(errno)}; }

// errno set as a test asked, when it asked step to fail.
bool injected(Step step) {
    int code = 0;
    if (!detail::takeFault(step, code)) return false;
    errno = code;
    return true;
}

std::string folderOf(const std::string &path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// path with every symbolic link at its end followed: the file a write must
// replace. A dangling link gives the path it points at.
bool followLinks(const std::string &path, std::string &target, Fault &fault) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) { // as the system's own lookup allows
        struct stat status {};
        if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
        if (length < 0) {
            fault = systemFault(Step::open);
            return false;
        }
        link.resize(static_cast<std::size_t>(length));
        if (link.starts_with('/')) {
            target = link;
        } else {
            target = folderOf(target);
            target += '/';
            target += link;
        }
    }
    fault = {Step::refused, reason(ELOOP)};
    return false;
}

// Writes all of contents to fd; false with errno set.
bool writeAll(int fd, std::span<const uint8_t> contents) {
    if (injected(Step::write)) return false;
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
bool writeSpecial(const std::string &target, std::span<const uint8_t> contents, Fault &fault) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        fault = systemFault(Step::open);
        return false;
    }
    if (!writeAll(fd, contents)) {
        fault = systemFault(Step::write);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        fault = systemFault(Step::write);
        return false;
    }
    return true;
}

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A new file of a unique name in folder, made with O_EXCL so it never takes
// another file's place. The name is short whatever the target's length.
int createTemporary(const std::string &folder, std::string &name) {
    if (injected(Step::create)) return -1;
    name = folder + "/.tintaro-XXXXXX.tmp";
    return ::mkostemps(name.data(), 4, O_CLOEXEC);
}

// The replaced file's owner where this process may give it (root may; a
// user may give a group of its own), then its mode: chown clears set-id bits.
bool takeIdentity(int fd, const struct stat *existing, mode_t mode) {
    if (existing != nullptr) {
        struct stat made {};
        if (::fstat(fd, &made) == 0 &&
            (made.st_uid != existing->st_uid || made.st_gid != existing->st_gid) &&
            ::fchown(fd, existing->st_uid, existing->st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), existing->st_gid);
    }
    return ::fchmod(fd, mode) == 0;
}

bool replaceRegular(const std::string &target, const struct stat *existing,
                    std::span<const uint8_t> contents, Fault &fault) {
    const std::string folder = folderOf(target);
    std::string temporary;
    const int fd = createTemporary(folder, temporary);
    if (fd < 0) {
        const int code = errno;
        if (existing != nullptr && (code == EACCES || code == EROFS || code == EPERM))
            fault = {Step::refused, "its folder '" + folder + "' is not writable (" + reason(code) +
                                        "), so the file cannot be replaced"};
        else
            fault = {Step::create, reason(code)};
        return false;
    }
    const mode_t mode = existing != nullptr ? existing->st_mode & 07777 : newFileMode();
    bool open = true;
    if (!takeIdentity(fd, existing, mode)) {
        fault = systemFault(Step::create);
    } else if (!writeAll(fd, contents)) {
        fault = systemFault(Step::write);
    } else if (injected(Step::flush) || ::fsync(fd) != 0) {
        fault = systemFault(Step::flush);
    } else {
        open = false; // by close, even when it fails
        if (::close(fd) != 0)
            fault = systemFault(Step::write);
        else if (injected(Step::replace) || ::rename(temporary.c_str(), target.c_str()) != 0)
            fault = systemFault(Step::replace);
        else
            return true;
    }
    // fault holds the reason already, so the clean-up may change errno.
    if (open) ::close(fd);
    ::unlink(temporary.c_str());
    return false;
}

} // namespace

bool InputFile::open(const std::string &path, Fault &fault) {
    close();
    if (injected(Step::open)) {
        fault = systemFault(Step::open);
        return false;
    }
    // Not blocking, so that a FIFO is seen for what it is, not waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fault = systemFault(Step::open);
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        fault = systemFault(Step::open);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        fault = {Step::refused,
                 S_ISDIR(status.st_mode) ? "is a directory" : "is not a regular file"};
        ::close(fd);
        return false;
    }
    handle_ = fd;
    return true;
}

bool InputFile::read(void *buffer, std::size_t size, std::size_t &got, Fault &fault) {
    got = 0;
    if (injected(Step::read)) {
        fault = systemFault(Step::read);
        return false;
    }
    for (;;) {
        const ssize_t count = ::read(static_cast<int>(handle_), buffer, size);
        if (count >= 0) {
            got = static_cast<std::size_t>(count);
            return true;
        }
        if (errno != EINTR) {
            fault = systemFault(Step::read);
            return false;
        }
    }
}

void InputFile::close() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

bool replaceFile(const std::string &path, std::span<const uint8_t> contents, Fault &fault) {
    std::string target;
    if (!followLinks(path, target, fault)) return false;
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            fault = systemFault(Step::open);
            return false;
        }
        return replaceRegular(target, nullptr, contents, fault);
    }
    if (S_ISDIR(status.st_mode)) {
        fault = {Step::refused, reason(EISDIR)};
        return false;
    }
    if (!S_ISREG(status.st_mode)) return writeSpecial(target, contents, fault);
    // The write bits as well as access(): root may write anything, but a file
    // its owner made read-only is not to be replaced.
    if ((status.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
        fault = {Step::refused, "the file is read-only"};
        return false;
    }
    return replaceRegular(target, &status, contents, fault);
}

} // namespace tintaro::base::files
