#include "host/validator/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

namespace tintaro::host::validator {

namespace {

using Clock = std::chrono::steady_clock;

void writeAll(int fd, const std::string &text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

[[noreturn]] void childMain(int fd, const std::function<std::string()> &work) {
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    // A fault ends the child by its signal, also where a sanitizer would
    // catch it and exit: the report then names the signal either way.
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        std::signal(fault, SIG_DFL);
    std::string message;
    try {
        message = work();
    } catch (...) {
        // An exception escaping the module ends the child like a crash would.
        std::_Exit(3);
    }
    writeAll(fd, message);
    ::close(fd);
    std::fflush(nullptr);
    ::_exit(0);
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Appends what the pipe holds now; false at its end (or on an error).
bool readSome(int fd, std::string &received) {
    for (;;) {
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            received.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        return got < 0 && errno == EAGAIN;
    }
}

// This process's children, from every thread's list.
std::set<pid_t> children() {
    std::set<pid_t> found;
    std::error_code error;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream list(task.path() / "children");
        long pid = 0;
        while (list >> pid)
            found.insert(static_cast<pid_t>(pid));
    }
    return found;
}

// The state letter and process group of a process, from /proc; the command
// name may hold spaces and parentheses, so the fields are read after the last ')'.
struct ProcessState {
    char state = '?';
    pid_t group = 0;
};
std::optional<ProcessState> processState(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) return std::nullopt;
    const std::size_t name = line.rfind(')');
    if (name == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(name + 1));
    ProcessState state;
    long parent = 0, group = 0;
    if (!(fields >> state.state >> parent >> group)) return std::nullopt;
    state.group = static_cast<pid_t>(group);
    return state;
}

// Kills the child's group and every process the child left that came to this
// process as an orphan (descendants of those come next, until none is left),
// counting those that were still running. A timed-out child's group was
// killed with it, so only the ones that left the group count then.
void endLeftovers(pid_t group, bool timedOut, const std::set<pid_t> &before,
                  ChildOutcome &outcome) {
    std::set<pid_t> counted;
    // A bound on the rounds, should a process keep slipping away.
    for (int round = 0; round < 2000; ++round) {
        std::vector<pid_t> left;
        for (const pid_t pid : children())
            if (!before.contains(pid)) left.push_back(pid);
        for (const pid_t pid : left) {
            const std::optional<ProcessState> state = processState(pid);
            if (!state || state->state == 'Z' || counted.contains(pid)) continue;
            const bool escaped = state->group != group;
            if (timedOut && !escaped) continue;
            counted.insert(pid);
            ++outcome.leftRunning;
            if (escaped) ++outcome.escaped;
        }
        ::kill(-group, SIGKILL);
        for (const pid_t pid : left) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        if (left.empty()) {
            if (::kill(-group, 0) != 0) return;
            ::usleep(1000); // members of the group still on their way out
        }
    }
}

} // namespace

std::string signalName(int signal) {
    const char *abbreviation = sigabbrev_np(signal);
    const char *description = strsignal(signal);
    std::string name = abbreviation != nullptr ? "SIG" + std::string(abbreviation)
                                               : "signal " + std::to_string(signal);
    if (description != nullptr) name += " (" + std::string(description) + ")";
    return name;
}

ChildOutcome runInChild(const std::function<std::string()> &work, double timeoutSeconds) {
    ChildOutcome outcome;
    int fds[2];
    // Close-on-exec: a program the module starts does not hold the pipe.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        outcome.ending = ChildOutcome::Ending::exited;
        outcome.exitStatus = -1;
        return outcome;
    }
    const std::set<pid_t> before = children();
    std::fflush(nullptr);
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        ::close(fds[0]);
        childMain(fds[1], work);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        outcome.ending = ChildOutcome::Ending::exited;
        outcome.exitStatus = -1;
        return outcome;
    }
    // Both sides set the group, so that it exists whichever runs first.
    ::setpgid(child, child);
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    const int exitFd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));

    std::string received;
    bool pipeOpen = true, timedOut = false;
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) break;
        if (ended < 0 && errno != EINTR) break;
        const double left = timeoutSeconds - secondsSince(start);
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd watched[2];
        nfds_t count = 0;
        if (pipeOpen) watched[count++] = {fds[0], POLLIN, 0};
        if (exitFd >= 0) watched[count++] = {exitFd, POLLIN, 0};
        // Without a pidfd the child's end is seen by waitpid every few milliseconds.
        const int wait = exitFd >= 0 ? static_cast<int>(left * 1000) + 1
                                     : std::min(static_cast<int>(left * 1000) + 1, 5);
        if (::poll(watched, count, wait) <= 0) continue;
        if (pipeOpen && (watched[0].revents & (POLLIN | POLLHUP)) != 0)
            pipeOpen = readSome(fds[0], received);
    }
    if (timedOut) {
        ::kill(-child, SIGKILL);
        ::kill(child, SIGKILL);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    } else {
        // What the child wrote before its end; a process it left may hold the pipe open.
        if (pipeOpen) readSome(fds[0], received);
    }
    outcome.seconds = secondsSince(start);
    ::close(fds[0]);
    if (exitFd >= 0) ::close(exitFd);
    endLeftovers(child, timedOut, before, outcome);

    if (timedOut) {
        outcome.ending = ChildOutcome::Ending::timedOut;
    } else if (WIFSIGNALED(status)) {
        outcome.ending = ChildOutcome::Ending::signalled;
        outcome.signal = WTERMSIG(status);
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !received.empty()) {
        outcome.ending = ChildOutcome::Ending::finished;
        outcome.message = std::move(received);
    } else {
        outcome.ending = ChildOutcome::Ending::exited;
        outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return outcome;
}

OrphanReaper::OrphanReaper() {
    ::prctl(PR_GET_CHILD_SUBREAPER, &before_);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

OrphanReaper::~OrphanReaper() { ::prctl(PR_SET_CHILD_SUBREAPER, before_); }

} // namespace tintaro::host::validator
