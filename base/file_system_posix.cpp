// The file layer on POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// Writes all of contents to fd; false with errno set. A write a signal
// interrupts is taken up again unless the signal cancelled (rule).
bool writeAll(int fd, std::span<const uint8_t> contents, const WriteRule &rule) {
    if (injected(Step::write)) return false;
    std::size_t done = 0;
    while (done < contents.size()) {
        if (rule.cancelled != nullptr && *rule.cancelled != 0) {
            errno = EINTR;
            return false;
        }
        const ssize_t wrote = ::write(fd, contents.data() + done, contents.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// A device, a FIFO or a socket: written in place, never replaced. Opened
// without waiting (a FIFO's open would wait for a reader for ever), then
// written as usual, blocking.
bool writeSpecial(const std::string &target, std::span<const uint8_t> contents,
                  const WriteRule &rule, Fault &fault) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO)
            fault = {Step::open, "no program is reading this FIFO"};
        else
            fault = systemFault(Step::open);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        fault = systemFault(Step::open);
        ::close(fd);
        return false;
    }
    if (!writeAll(fd, contents, rule)) {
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

// The temporary's name for target, the same for every write of it (a hash
// of its name, so short whatever the target's length): one that a killed
// writer left behind is found by the next write of the file.
std::string temporaryName(const std::string &target) {
    const std::size_t slash = target.rfind('/');
    uint64_t hash = 0xcbf29ce484222325ull; // FNV-1a
    for (std::size_t i = slash == std::string::npos ? 0 : slash + 1; i < target.size(); ++i)
        hash = (hash ^ static_cast<unsigned char>(target[i])) * 0x100000001b3ull;
    char name[40];
    std::snprintf(name, sizeof name, "/.tintaro-%016llx.tmp",
                  static_cast<unsigned long long>(hash));
    return folderOf(target) + name;
}

// Whether fd is the file now at name (not one removed and made anew).
bool isAt(int fd, const std::string &name) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::lstat(name.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Removes the temporary at name when no write holds it: each write holds a
// lock on its temporary until it is done, and the system drops the lock of
// a process that dies, however it dies. True when it was removed.
bool removeIfStale(const std::string &name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status {};
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &status) == 0 &&
                         S_ISREG(status.st_mode) && isAt(fd, name) && ::unlink(name.c_str()) == 0;
    ::close(fd);
    return removed;
}

// A new file beside target, made with O_EXCL so it never takes another
// file's place, and locked while the write lasts.
int createTemporary(const std::string &target, std::string &name) {
    if (injected(Step::create)) return -1;
    name = temporaryName(target);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno != EEXIST) return -1;
            if (!removeIfStale(name)) break; // a write of the same file is under way
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && isAt(fd, name)) return fd;
        ::close(fd); // taken for stale in the instant before the lock
    }
    // Two writes of one file at once: the later one gets a name of its own.
    name = folderOf(target) + "/.tintaro-XXXXXX.tmp";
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
                    std::span<const uint8_t> contents, const WriteRule &rule, Fault &fault) {
    const std::string folder = folderOf(target);
    std::string temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0) {
        const int code = errno;
        if (existing != nullptr && (code == EACCES || code == EROFS || code == EPERM))
            fault = {Step::refused, "its folder '" + folder + "' is not writable (" + reason(code) +
                                        "), so the file cannot be replaced"};
        else
            fault = {Step::create, reason(code)};
        return false;
    }
    // The lock is the open file's, so a second descriptor of it keeps it
    // past the close that ends the write, until the rename is done.
    const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const mode_t mode = existing != nullptr ? existing->st_mode & 07777 : newFileMode();
    bool open = true;
    bool done = false;
    if (lock < 0 || !takeIdentity(fd, existing, mode)) {
        fault = systemFault(Step::create);
    } else if (!writeAll(fd, contents, rule)) {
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
            done = true;
    }
    // fault holds the reason already, so the clean-up may change errno.
    if (open) ::close(fd);
    if (!done) ::unlink(temporary.c_str());
    if (lock >= 0) ::close(lock);
    return done;
}

bool startsWith(const std::string &file, std::span<const uint8_t> signature) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<uint8_t> head(signature.size());
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t count = ::read(fd, head.data() + got, head.size() - got);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        got += static_cast<std::size_t>(count);
    }
    ::close(fd);
    return got == head.size() && std::equal(head.begin(), head.end(), signature.begin());
}

// rule checked on target, the file a link at path leads to.
bool linkTargetAllowed(const std::string &target, const WriteRule &rule, Fault &fault) {
    if (rule.signature.empty()) return true;
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) {
        if (errno == ENOENT) return true; // a name not taken yet
        fault = systemFault(Step::open);
        return false;
    }
    const bool fits =
        S_ISREG(status.st_mode) ? startsWith(target, rule.signature) : S_ISDIR(status.st_mode);
    if (fits) return true; // a folder is refused as such, further on
    fault = {Step::refused, "it is a symbolic link to '" + target + "', which is not " +
                                (S_ISREG(status.st_mode) ? std::string(rule.what)
                                                         : std::string("a regular file")) +
                                "; not written through it"};
    return false;
}

} // namespace

bool linkAllows(const std::string &path, const WriteRule &rule, Fault &fault) {
    std::string target;
    if (!followLinks(path, target, fault)) return false;
    return target == path || linkTargetAllowed(target, rule, fault);
}

bool removeStaleTemporary(const std::string &path, std::string &removed, Fault &fault) {
    removed.clear();
    std::string target;
    if (!followLinks(path, target, fault)) return false;
    if (const std::string name = temporaryName(target); removeIfStale(name)) removed = name;
    return true;
}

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

bool replaceFile(const std::string &path, std::span<const uint8_t> contents, Fault &fault,
                 const WriteRule &rule) {
    std::string target;
    if (!followLinks(path, target, fault)) return false;
    if (target != path && !linkTargetAllowed(target, rule, fault)) return false;
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            fault = systemFault(Step::open);
            return false;
        }
        return replaceRegular(target, nullptr, contents, rule, fault);
    }
    if (S_ISDIR(status.st_mode)) {
        fault = {Step::refused, reason(EISDIR)};
        return false;
    }
    if (!S_ISREG(status.st_mode)) return writeSpecial(target, contents, rule, fault);
    // The write bits as well as access(): root may write anything, but a file
    // its owner made read-only is not to be replaced.
    if ((status.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
        fault = {Step::refused, "the file is read-only"};
        return false;
    }
    return replaceRegular(target, &status, contents, rule, fault);
}

} // namespace tintaro::base::files
