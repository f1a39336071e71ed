/*
 * Puts the host's own checks and wording around the file replacement of base::files. The two
 * shorter writeFile overloads end in the one that takes a rule, which refuses an empty name and
 * turns a Fault into an Error. checkWritable predicts such a refusal: it asks checkLink when the
 * rule has a signature, follows the links itself, and then looks at the target and its folder with
 * stat and access.
 */
#include "host/files/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace tintaro::host {

namespace {

constexpr uint8_t pngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint8_t presetSignature[] = {'T', 'N', 'X', 'D'};

} // namespace

base::files::WriteRule pictureRule(const volatile std::sig_atomic_t *cancelled) {
    return {pngSignature, "a PNG picture", cancelled};
}

base::files::WriteRule presetRule() { return {presetSignature, "a preset", nullptr}; }

Result<void> writeFile(const std::string &path, std::span<const uint8_t> contents,
                       const base::files::WriteRule &rule) {
    if (path.empty()) return failure("cannot write a file of an empty name");
    base::Fault fault;
    if (!base::files::replaceFile(path, contents, fault, rule))
        return failure("cannot write '" + path + "': " + fault.reason);
    return {};
}

Result<void> writeFile(const std::string &path, std::span<const uint8_t> contents) {
    return writeFile(path, contents, {});
}

Result<void> writeFile(const std::string &path, std::string_view contents) {
    return writeFile(path,
                     std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(contents.data()),
                                              contents.size()));
}

Result<void> checkWritable(const std::string &path, const base::files::WriteRule &rule) {
    if (path.empty()) return failure("cannot write a file of an empty name");
    const auto refused = [&](const std::string &reason) {
        return failure("cannot write '" + path + "': " + reason);
    };
    if (!rule.signature.empty())
        if (Result<void> link = checkLink(path, rule); !link) return link;
    // The file a write would replace: links at the end followed, as writeFile does.
    const auto folderOf = [](const std::string &file) -> std::string {
        // A bare name gives ".", "/x" gives "/" and "/a/x" gives "/a".
        const auto slash = file.rfind('/');
        return slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
    };
    std::string target = path;
    for (int hops = 0;; ++hops) {
        // writeFile follows 40 links and no more, whatever the 41st step is.
        if (hops == 40) return refused(std::strerror(ELOOP));
        struct stat link {};
        // A missing target ends the loop too, so a dangling link is judged as a new file at the
        // place it points to.
        if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
        std::string text(PATH_MAX, '\0');
        const ssize_t length = ::readlink(target.c_str(), text.data(), text.size());
        if (length < 0) return refused(std::strerror(errno));
        text.resize(static_cast<std::size_t>(length));
        // A relative link counts from the folder that holds it, not from the working directory:
        // /a/b pointing to c gives /a/c.
        target = text.starts_with('/') ? text : folderOf(target).append("/").append(text);
    }
    const std::string folder = folderOf(target);
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) return refused(std::strerror(EISDIR));
        if (!S_ISREG(status.st_mode)) {
            if (::access(target.c_str(), W_OK) != 0) return refused(std::strerror(errno));
            return {};
        }
        // The mode bits are tested as well because access lets root write a file that has no write
        // bit set.
        if ((status.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
            return refused("the file is read-only");
        // Replacing renames a new file over the old one, which needs write and search rights on
        // the folder even when the file itself is writable.
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            return refused("its folder '" + folder + "' is not writable (" + std::strerror(errno) +
                           "), so the file cannot be replaced");
        return {};
    }
    // errno is still that of the failed stat. Only a missing file goes on, as one the write would
    // create in its folder.
    if (errno != ENOENT) return refused(std::strerror(errno));
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) != 0) return refused(std::strerror(errno));
    if (!S_ISDIR(folderStatus.st_mode)) return refused(std::strerror(ENOTDIR));
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return refused(std::strerror(errno));
    return {};
}

Result<void> checkLink(const std::string &path, const base::files::WriteRule &rule) {
    if (base::Fault fault; !base::files::linkAllows(path, rule, fault))
        return failure("cannot write '" + path + "': " + fault.reason);
    return {};
}

std::string removeStaleTemporary(const std::string &path) {
    std::string removed;
    base::Fault fault; // a link that cannot be followed fails the write itself, in its words
    (void)base::files::removeStaleTemporary(path, removed, fault);
    return removed;
}

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

} // namespace tintaro::host
