/*
 * Forks copies of this process, or starts programs in them, and keeps hold of each child until its
 * end is known. startChild and startProgram build on forkSelf, and the Child they return holds the
 * process id and a pidfd. Whichever of its waiting methods learns of the end calls release, after
 * which the object is empty and signals nothing. The destructor and move assignment kill a child
 * still held, but only in the process that forked it.
 */
#include "host/process/child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tintaro::host::process {

namespace {

std::string reason(int error) { return std::strerror(error); }

// Waits for pid, retrying when a signal cuts the wait short; flags as for waitpid.
pid_t waitRetrying(pid_t pid, int &status, int flags) {
    for (;;) {
        const pid_t got = ::waitpid(pid, &status, flags);
        // With WNOHANG, 0 means the child is still running, so it is returned like a pid.
        if (got >= 0 || errno != EINTR) return got;
    }
}

// The child's side of startChild: body, then the end, never a return into
// the parent's path.
[[noreturn]] void runAndExit(const std::function<int()> &body) noexcept {
    const int code = body();
    // _exit does not flush stdio, so output that body left buffered would be lost without this.
    std::fflush(nullptr);
    ::_exit(code);
}

} // namespace

void closeDescriptorsBut(int keep) {
    // With keep 7 this closes 3 to 6 and the next call 8 upwards. With keep 3 it is skipped, as
    // the range would run from 3 to 2. A keep below 3 closes everything from 3 up.
    if (keep > 3) (void)::close_range(3, static_cast<unsigned>(keep) - 1, 0);
    if (keep >= 3)
        (void)::close_range(static_cast<unsigned>(keep) + 1, ~0u, 0);
    else
        (void)::close_range(3, ~0u, 0);
}

bool Ending::exited() const { return WIFEXITED(status_); }
int Ending::code() const { return WEXITSTATUS(status_); }
bool Ending::signalled() const { return WIFSIGNALED(status_); }
int Ending::signal() const { return WTERMSIG(status_); }

std::string signalName(int signal) {
    const char *abbreviation = sigabbrev_np(signal);
    const char *description = strsignal(signal);
    std::string name = abbreviation != nullptr ? "SIG" + std::string(abbreviation)
                                               : "signal " + std::to_string(signal);
    if (description != nullptr) name += " (" + std::string(description) + ")";
    return name;
}

std::string endingText(const Ending &ending) {
    if (ending.signalled()) {
        const char *name = strsignal(ending.signal());
        return "killed by signal " + std::to_string(ending.signal()) +
               (name != nullptr ? " (" + std::string(name) + ")" : std::string());
    }
    if (ending.exited()) return "exit code " + std::to_string(ending.code());
    return "status " + std::to_string(ending.status());
}

Child::Child(pid_t pid, bool group) : pid_(pid), parent_(::getpid()), group_(group) {
    // Where pidfd_open fails this is -1, and waitFor falls back to short sleeps.
    endFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

Child::~Child() {
    // kill also closes endFd_, through wait and release. A forked copy closes just its own
    // descriptor.
    if (pid_ > 0 && parent_ == ::getpid())
        (void)kill();
    else if (endFd_ >= 0)
        ::close(endFd_);
}

Child::Child(Child &&other) noexcept
    : pid_(std::exchange(other.pid_, -1)), parent_(other.parent_),
      endFd_(std::exchange(other.endFd_, -1)), group_(other.group_) {}

Child &Child::operator=(Child &&other) noexcept {
    if (this != &other) {
        if (pid_ > 0 && parent_ == ::getpid()) (void)kill();
        pid_ = std::exchange(other.pid_, -1);
        parent_ = other.parent_;
        endFd_ = std::exchange(other.endFd_, -1);
        group_ = other.group_;
    }
    return *this;
}

// Forgets the child once it is reaped: its id may be another process's now.
void Child::release() {
    pid_ = -1;
    if (endFd_ >= 0) ::close(endFd_);
    endFd_ = -1;
}

Ending Child::wait() {
    int status = 0;
    if (pid_ > 0 && waitRetrying(pid_, status, 0) != pid_) status = 0;
    release();
    return Ending(status);
}

std::optional<Ending> Child::poll() {
    if (pid_ <= 0) return std::nullopt;
    int status = 0;
    const pid_t got = waitRetrying(pid_, status, WNOHANG);
    if (got == 0) return std::nullopt;
    const bool ours = got == pid_;
    // Once released, a further poll returns nullopt, so an end is handed out a single time.
    release(); // ended, or not this process's child at all
    return Ending(ours ? status : 0);
}

std::optional<Ending> Child::waitFor(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (std::optional<Ending> ended = poll()) return ended;
        // poll also gives nullopt for an empty Child, which has no end to wait for, so the timeout
        // is not sat out.
        if (pid_ <= 0) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        // Without a pidfd the end is looked for every few milliseconds.
        pollfd ended{endFd_, POLLIN, 0};
        // The cast above drops part milliseconds: 4.7 ms left counts as 4, so waiting 5 keeps the
        // poll from waking just short of the deadline.
        if (endFd_ >= 0)
            (void)::poll(&ended, 1, static_cast<int>(left.count()) + 1);
        else
            ::usleep(static_cast<useconds_t>(std::min<long long>(left.count(), 5) * 1000));
    }
}

void Child::signal(int signal) const {
    // With pid_ at -1, kill would signal every process this one may reach, so an empty Child must
    // stop here.
    if (pid_ <= 0) return;
    // The group's id is the child's pid, hence the minus. The direct signal after it reaches the
    // child even if the group could not be made.
    if (group_) ::kill(-pid_, signal);
    ::kill(pid_, signal);
}

Ending Child::kill() {
    signal(SIGKILL);
    return wait();
}

Ending Child::stop(std::chrono::milliseconds grace) {
    if (std::optional<Ending> ended = waitFor(grace)) return *ended;
    return kill();
}

Result<std::optional<Child>> forkSelf(const ChildOptions &options) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return failure(reason(errno));
    if (pid == 0) {
        if (options.ownGroup) ::setpgid(0, 0);
        return std::optional<Child>();
    }
    if (options.ownGroup) ::setpgid(pid, pid);
    return std::optional<Child>(Child(pid, options.ownGroup));
}

Result<Child> startChild(const std::function<int()> &body, const ChildOptions &options) {
    Result<std::optional<Child>> forked = forkSelf(options);
    if (!forked) return forked.error();
    if (*forked) return std::move(**forked);
    runAndExit(body);
}

Result<Child> startProgram(const Program &program, bool *execFailed) {
    if (execFailed != nullptr) *execFailed = false;
    // Everything the child needs is made before the fork.
    std::vector<char *> argv;
    // Allocating after the fork could hang on a lock that another thread held at that moment. The
    // pointers refer into program.argv, so those strings must stay unchanged until exec.
    argv.reserve(program.argv.size() + 1);
    for (const std::string &argument : program.argv)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    // The child tells why exec failed through a pipe that exec closes.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return failure(reason(errno));
    const pid_t parent = ::getpid();
    Result<std::optional<Child>> forked = forkSelf();
    if (!forked) {
        ::close(report[0]);
        ::close(report[1]);
        return forked.error();
    }
    if (!*forked) {
        ::close(report[0]);
        // A parent that died before the request was made is seen in getppid.
        if (program.endsWithParent &&
            (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent))
            ::_exit(127);
        if (program.output >= 0 && program.output != STDOUT_FILENO)
            ::dup2(program.output, STDOUT_FILENO);
        // Pairs are applied in order: after {5, 6}, a later {6, 7} hands on what 5 refers to, not
        // the old 6.
        for (const Program::Handed &handed : program.handed) {
            // dup2 onto itself would leave close-on-exec set.
            if (handed.from == handed.as)
                ::fcntl(handed.as, F_SETFD, 0);
            else
                ::dup2(handed.from, handed.as);
        }
        if (program.searchPath)
            ::execvp(program.path.c_str(), argv.data());
        else
            ::execv(program.path.c_str(), argv.data());
        const int error = errno;
        while (::write(report[1], &error, sizeof error) < 0 && errno == EINTR) {
        }
        ::_exit(127);
    }
    ::close(report[1]);
    Child child = std::move(**forked);
    int error = 0;
    ssize_t got = 0;
    // Blocks until exec succeeds and closes the pipe (0 bytes) or the child sends its errno. The
    // parent's own write end had to be closed first, or the read would never end.
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // A child that left through the parent-death check sends nothing either, so it comes back as a
    // Child that ends with exit code 127.
    if (got != static_cast<ssize_t>(sizeof error)) return child;
    (void)child.wait();
    if (execFailed != nullptr) *execFailed = true;
    return failure(reason(error));
}

} // namespace tintaro::host::process
