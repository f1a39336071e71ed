#include "host/validator/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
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

#include "host/process/child.h"
#include "host/process/pipe.h"

namespace tintaro::host::validator {

namespace {

using Clock = std::chrono::steady_clock;

// The child's side: work, its text sent back through fd; the exit status.
int childMain(int fd, const std::function<std::string()> &work) {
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
    process::writeAll(fd, message);
    ::close(fd);
    return 0;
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

ChildOutcome runInChild(const std::function<std::string()> &work, double timeoutSeconds) {
    ChildOutcome outcome;
    // Close-on-exec: a program the module starts does not hold the pipe.
    Result<process::Pipe> pipe = process::makePipe();
    if (!pipe) {
        outcome.ending = ChildOutcome::Ending::exited;
        outcome.exitStatus = -1;
        return outcome;
    }
    const std::set<pid_t> before = children();
    const auto start = Clock::now();
    const int writeEnd = pipe->write.get();
    process::ChildOptions options;
    options.ownGroup = true;
    Result<process::Child> child = process::startChild(
        [&] {
            pipe->read.close();
            return childMain(writeEnd, work);
        },
        options);
    pipe->write.close();
    if (!child) {
        outcome.ending = ChildOutcome::Ending::exited;
        outcome.exitStatus = -1;
        return outcome;
    }
    const pid_t group = child->pid();
    const int readEnd = pipe->read.get();
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);
    const int exitFd = child->endFd();

    std::string received;
    bool pipeOpen = true, timedOut = false;
    std::optional<process::Ending> ending;
    for (;;) {
        ending = child->poll();
        if (ending) break;
        const double left = timeoutSeconds - secondsSince(start);
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd watched[2];
        nfds_t count = 0;
        if (pipeOpen) watched[count++] = {readEnd, POLLIN, 0};
        if (exitFd >= 0) watched[count++] = {exitFd, POLLIN, 0};
        // Without a pidfd the child's end is seen every few milliseconds.
        const int wait = exitFd >= 0 ? static_cast<int>(left * 1000) + 1
                                     : std::min(static_cast<int>(left * 1000) + 1, 5);
        if (::poll(watched, count, wait) <= 0) continue;
        if (pipeOpen && (watched[0].revents & (POLLIN | POLLHUP)) != 0)
            pipeOpen = readSome(readEnd, received);
    }
    if (timedOut) {
        ending = child->kill();
    } else {
        // What the child wrote before its end; a process it left may hold the pipe open.
        if (pipeOpen) readSome(readEnd, received);
    }
    outcome.seconds = secondsSince(start);
    pipe->read.close();
    endLeftovers(group, timedOut, before, outcome);

    if (timedOut) {
        outcome.ending = ChildOutcome::Ending::timedOut;
    } else if (ending->signalled()) {
        outcome.ending = ChildOutcome::Ending::signalled;
        outcome.signal = ending->signal();
    } else if (ending->succeeded() && !received.empty()) {
        outcome.ending = ChildOutcome::Ending::finished;
        outcome.message = std::move(received);
    } else {
        outcome.ending = ChildOutcome::Ending::exited;
        outcome.exitStatus = ending->exited() ? ending->code() : -1;
    }
    return outcome;
}

OrphanReaper::OrphanReaper() {
    ::prctl(PR_GET_CHILD_SUBREAPER, &before_);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

OrphanReaper::~OrphanReaper() { ::prctl(PR_SET_CHILD_SUBREAPER, before_); }

} // namespace tintaro::host::validator
