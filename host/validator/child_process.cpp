#include "host/validator/child_process.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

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
    if (::pipe(fds) != 0) {
        outcome.ending = ChildOutcome::Ending::exited;
        outcome.exitStatus = -1;
        return outcome;
    }
    std::fflush(nullptr);
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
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

    std::string received;
    bool timedOut = false;
    for (;;) {
        const double left = timeoutSeconds - secondsSince(start);
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd wait{fds[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left * 1000) + 1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue; // the loop head sees the time run out
        char buffer[4096];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break; // end of the pipe: the child is done or gone
        received.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);

    // A child may close the pipe and still not end; the deadline holds for both.
    int status = 0;
    for (;;) {
        if (timedOut) ::kill(child, SIGKILL);
        const pid_t ended = ::waitpid(child, &status, timedOut ? 0 : WNOHANG);
        if (ended == child) break;
        if (ended < 0 && errno != EINTR) break;
        if (ended == 0) {
            if (secondsSince(start) >= timeoutSeconds)
                timedOut = true;
            else
                ::usleep(1000);
        }
    }
    outcome.seconds = secondsSince(start);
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

} // namespace tintaro::host::validator
