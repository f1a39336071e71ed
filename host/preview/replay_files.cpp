#include "host/preview/replay_files.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/file_system.h"

namespace tintaro::host::preview {

namespace fs = std::filesystem;

namespace {

// A preset is far smaller; a larger file is not worth keeping a copy of
// (the replay's Load then finds nothing, as it would find it refused).
constexpr std::size_t largestRecorded = std::size_t{64} << 20;

} // namespace

std::string ReplayFiles::forModule(const std::string &chosen, bool replayed) {
    std::error_code error;
    fs::path full = fs::absolute(chosen, error);
    if (error) full = chosen;
    const std::string path = full.lexically_normal().string();
    const std::size_t n = next_++;
    // A replay takes what the first pass recorded; new input records anew
    // (the worker's copy hears a redo as new input: it finds in the shared
    // folder what the user's session read the first time).
    const bool known = replayed && n < answers_.size();
    if (!known) {
        // New input rewrites the session's future: later answers go.
        answers_.resize(n);
        answers_.push_back(record(path, n));
        if (userFiles_ && !replayed) return chosen;
    }
    std::string copy = privateCopy(answers_[n]);
    return copy; // empty when none could be made: a Load opens nothing, a Save asks again
}

// An answer in the shared folder: its mode (2 bytes, little-endian), 1 when
// its folder could be written in, 1 when it had bytes, then the bytes.
ReplayFiles::Answer ReplayFiles::record(const std::string &path, std::size_t n) const {
    Answer answer{path, std::nullopt, 0, true};
    std::vector<uint8_t> bytes;
    base::Fault fault;
    const std::string shared =
        (answersFrom_.empty() ? answersTo_ : answersFrom_) + "/" + std::to_string(n);
    if (!answersFrom_.empty()) {
        if (base::files::readWholeFile(shared, largestRecorded + 4, bytes, fault) &&
            bytes.size() >= 4) {
            answer.mode = bytes[0] | unsigned{bytes[1]} << 8;
            answer.folderWritable = bytes[2] != 0;
            if (bytes[3] != 0) answer.bytes.emplace(bytes.begin() + 4, bytes.end());
        }
        return answer;
    }
    answer.folderWritable = ::access(fs::path(path).parent_path().c_str(), W_OK | X_OK) == 0;
    struct stat status {};
    if (base::files::readWholeFile(path, largestRecorded, bytes, fault) &&
        ::stat(path.c_str(), &status) == 0) {
        answer.mode = status.st_mode & 07777;
        answer.bytes = std::move(bytes);
    }
    if (answersTo_.empty()) return answer;
    std::vector<uint8_t> kept{static_cast<uint8_t>(answer.mode),
                              static_cast<uint8_t>(answer.mode >> 8),
                              static_cast<uint8_t>(answer.folderWritable ? 1 : 0),
                              static_cast<uint8_t>(answer.bytes ? 1 : 0)};
    if (answer.bytes) kept.insert(kept.end(), answer.bytes->begin(), answer.bytes->end());
    (void)base::files::replaceFile(shared, kept, fault);
    return answer;
}

namespace {

constexpr std::string_view folderPrefix = "tintaro-replay-";

// The private folders of sessions that were killed (a panel ends with the
// studio that started it, by SIGKILL): ours by owner, a folder itself (no
// link), named for a process that is no more.
void removeLeftBehind(const fs::path &tmp) {
    std::error_code error;
    for (fs::directory_iterator at(tmp, error), end; !error && at != end; at.increment(error)) {
        const std::string name = at->path().filename().string();
        if (name.compare(0, folderPrefix.size(), folderPrefix) != 0) continue;
        const std::size_t dash = name.find('-', folderPrefix.size());
        const std::string digits = name.substr(folderPrefix.size(), dash - folderPrefix.size());
        if (dash == std::string::npos || digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        struct stat status {};
        if (::lstat(at->path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            status.st_uid != ::geteuid())
            continue;
        const auto pid = static_cast<pid_t>(std::stol(digits));
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        fs::remove_all(at->path(), ignored);
    }
}

} // namespace

bool ReplayFiles::makeRoot() {
    if (!root_.empty()) return true;
    const char *tmp = std::getenv("TMPDIR");
    const std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    removeLeftBehind(folder);
    // Named for this process, so that a later session can tell it was left behind.
    std::string pattern =
        folder + "/" + std::string(folderPrefix) + std::to_string(::getpid()) + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return false;
    root_ = pattern;
    return true;
}

std::string ReplayFiles::shareAnswers() {
    if (!makeRoot()) return {};
    answersTo_ = root_ + "/answers";
    std::error_code error;
    fs::create_directory(answersTo_, error);
    if (error) answersTo_.clear();
    return answersTo_;
}

std::string ReplayFiles::privateCopy(const Answer &answer) {
    std::error_code error;
    if (!makeRoot()) return {};
    if (!answer.folderWritable) return root_ + "/none" + answer.path; // never made
    const fs::path copy = fs::path(root_ + "/files" + answer.path);
    fs::create_directories(copy.parent_path(), error);
    if (error) return {};
    fs::remove(copy, error);
    if (answer.bytes) {
        base::Fault fault;
        if (!base::files::replaceFile(copy.string(), *answer.bytes, fault)) return {};
        // A file the first Save could not write is no more writable here.
        (void)::chmod(copy.c_str(), answer.mode);
    }
    return copy.string();
}

std::string ReplayFiles::forUser(const std::string &text) const {
    const std::string copies = root_ + "/files";
    if (root_.empty() || text.size() <= copies.size() ||
        text.compare(0, copies.size(), copies) != 0 || text[copies.size()] != '/')
        return text;
    return text.substr(copies.size());
}

void ReplayFiles::discard() {
    if (root_.empty()) return;
    std::error_code error;
    fs::remove_all(root_, error);
    root_.clear();
}

} // namespace tintaro::host::preview
