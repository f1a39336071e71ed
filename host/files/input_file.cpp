/*
 * Reads a regular file whole, and later tells whether the path still holds what was read.
 * readInputFile checks the path, opens it, checks the open descriptor again and reads up to the
 * size found there; on request it fills a FileIdentity from that descriptor and the bytes.
 * unchangedSince reads the file anew through the same function and compares the two identities, so
 * it costs a full read.
 */
#include "host/files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tintaro::host {

namespace {

// Each byte is mixed in before the multiplication, which wraps modulo 2^64, so the order of the
// bytes counts. No bytes give the starting constant.
std::uint64_t hashOf(const std::vector<uint8_t> &bytes) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const uint8_t byte : bytes)
        hash = (hash ^ byte) * 0x100000001b3u;
    return hash;
}

// Leaves hash at 0; readInputFile sets it once the bytes are there.
FileIdentity identityOf(const struct stat &status) {
    FileIdentity identity;
    identity.device = static_cast<std::uintmax_t>(status.st_dev);
    identity.inode = static_cast<std::uintmax_t>(status.st_ino);
    identity.size = static_cast<std::uintmax_t>(status.st_size);
    identity.modifiedSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
    identity.modifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
    return identity;
}

} // namespace

Result<std::vector<uint8_t>> readInputFile(const std::string &path, std::uintmax_t maxBytes,
                                           FileIdentity *identity) {
    const auto refused = [&](const std::string &reason) {
        return Error{path, "", "cannot read the file (" + reason + ")"};
    };
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return refused(std::strerror(errno));
    // Tested before open, since opening a device can itself have effects.
    if (!S_ISREG(status.st_mode)) return refused("not a regular file");
    // O_NONBLOCK: should a FIFO have taken the file's place since, opening it does not wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refused(std::strerror(errno));
    std::vector<uint8_t> bytes;
    std::string problem;
    // From here on status describes the file actually opened, whatever the path names by now.
    // Failures are kept in problem rather than returned, so that each way out passes the one
    // close.
    if (::fstat(fd, &status) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        problem = "not a regular file";
    } else if (static_cast<std::uintmax_t>(status.st_size) > maxBytes) {
        problem = "larger than " + std::to_string(maxBytes >> 20) + " MiB";
    } else {
        // The limit was checked first, so a huge file is refused before memory is taken for it.
        bytes.resize(static_cast<std::size_t>(status.st_size));
        std::size_t done = 0;
        while (problem.empty() && done < bytes.size()) {
            // read may return fewer bytes than asked for; done marks where the next call goes on.
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) problem = std::strerror(errno);
            // Cutting bytes to done also ends the loop.
            if (got == 0) bytes.resize(done); // shrank while read: what was there
            if (got > 0) done += static_cast<std::size_t>(got);
        }
    }
    ::close(fd);
    if (!problem.empty()) return refused(problem);
    if (identity != nullptr) {
        *identity = identityOf(status);
        // Has to follow the assignment above, which would overwrite the hash with 0.
        identity->hash = hashOf(bytes);
    }
    return bytes;
}

Result<void> unchangedSince(const std::string &path, const FileIdentity &identity,
                            std::uintmax_t maxBytes) {
    const Error changed{path, "", "changed since it was read; not written"};
    struct stat status {};
    // This stat serves to tell a file that is gone from one that changed; readInputFile reports
    // both as unreadable.
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return Error{path, "", "gone since it was read; not written"};
        return changed;
    }
    // The same file and time first; the bytes too, as a time can repeat
    // within the clock's step.
    FileIdentity now;
    const Result<std::vector<uint8_t>> bytes = readInputFile(path, maxBytes, &now);
    // A file that can no longer be read, or has grown past maxBytes, counts as changed.
    if (!bytes || now != identity) return changed;
    return {};
}

} // namespace tintaro::host
