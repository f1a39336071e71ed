// Child processes: the one place the host forks or starts a program, and
// what it knows of a child until it has ended. Every part of the host that
// runs something in a process of its own does it through here.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/errors/result.h"

namespace tintaro::host::process {

// How a child ended, from its wait status.
class Ending {
  public:
    explicit Ending(int status) : status_(status) {}
    bool exited() const; // by exit or a return from main
    int code() const;    // when exited
    bool signalled() const;
    int signal() const; // when signalled
    bool succeeded() const { return exited() && code() == 0; }
    int status() const { return status_; }

  private:
    int status_;
};

// "SIGSEGV (Segmentation fault)"; "signal N (...)" for one without an abbreviation.
std::string signalName(int signal);
// "killed by signal 9 (Killed)", "exit code 3", or "status N" for anything else.
std::string endingText(const Ending &ending);

struct ChildOptions {
    // The child leads a process group of its own, so that it and whatever it
    // starts can be stopped together (set on both sides, so that the group
    // is there whichever runs first).
    bool ownGroup = false;
};

struct Program {
    std::string path;              // the file to run, or a name found on PATH
    std::vector<std::string> argv; // argv[0] first
    bool searchPath = false;       // look path up on PATH, as a shell does
    int output = -1;               // when >= 0: the program's standard output
    // Descriptors the program gets besides its standard ones: `from` of this
    // process as `as` of the program, whatever their close-on-exec flags.
    struct Handed {
        int from;
        int as;
    };
    std::vector<Handed> handed;
    // The program is killed when this process ends, however it ends (a
    // SIGKILL included), rather than left running with no one to answer.
    bool endsWithParent = false;
};

// A child of this process, until it is reaped. One dropped while it still
// runs is killed and reaped, so that none is left behind by an early return.
class Child {
  public:
    Child() = default;
    ~Child();
    Child(Child &&other) noexcept;
    Child &operator=(Child &&other) noexcept;
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    pid_t pid() const { return pid_; }
    // A descriptor that becomes readable when the child ends (for poll with
    // other descriptors); -1 where the system has none.
    int endFd() const { return endFd_; }

    // Waits for the end. A child whose end cannot be learnt (reaped
    // elsewhere, or SIGCHLD ignored) reads as exit 0, as the host had it.
    Ending wait();
    // The end if it came, without waiting.
    std::optional<Ending> poll();
    // The end if it comes within timeout.
    std::optional<Ending> waitFor(std::chrono::milliseconds timeout);
    // Sends signal to the child (and to its group, when it leads one).
    void signal(int signal) const;
    // SIGKILL to the child (and its group), then waits for the end.
    Ending kill();
    // Waits up to grace for it to end of itself; then kills it.
    Ending stop(std::chrono::milliseconds grace);

  private:
    friend Result<std::optional<Child>> forkSelf(const ChildOptions &options);
    Child(pid_t pid, bool group);
    void release();

    pid_t pid_ = -1;
    pid_t parent_ = -1; // the process whose child it is
    int endFd_ = -1;
    bool group_ = false;
};

// Forks this process, stdio buffers flushed first so that the child cannot
// print them a second time. The parent gets the child; the new process gets
// nullopt and goes on from here (the Child objects it inherited are its
// parent's: dropping one there leaves that process alone). The error's
// message is the system's reason.
Result<std::optional<Child>> forkSelf(const ChildOptions &options = {});

// Forks a child that runs body and exits with what it returns (its stdio
// flushed). An exception escaping body ends the child by std::terminate.
Result<Child> startChild(const std::function<int()> &body, const ChildOptions &options = {});

// In a forked child that runs no program: closes every descriptor above
// the standard ones except keep, so that ends it inherited of its parent's
// pipes and sockets (a panel's, a window's) are not held open by it.
void closeDescriptorsBut(int keep);

// Starts program. A failure is reported here, with the system's reason as
// the message, whether making the process failed or running the program in
// it (a missing or unrunnable file: then *execFailed is set, when given).
// Between fork and exec the child calls only what is safe in a process with
// threads.
Result<Child> startProgram(const Program &program, bool *execFailed = nullptr);

} // namespace tintaro::host::process
