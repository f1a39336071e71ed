// Runs a piece of work in a forked child, so that a crash or a hang in a
// module costs only that child.
#pragma once

#include <functional>
#include <string>

namespace tintaro::host::validator {

struct ChildOutcome {
    enum class Ending { finished, signalled, exited, timedOut };
    Ending ending = Ending::finished;
    std::string message; // what the work sent back; only when finished
    int signal = 0;      // when signalled
    int exitStatus = 0;  // when exited without sending anything back
    double seconds = 0;  // wall time from fork to the end of the child
    // Processes the child started that were still running when it ended (a
    // timed-out child's own group aside), all killed since; escaped counts
    // those that had left the child's process group.
    int leftRunning = 0;
    int escaped = 0;
};

// Forks; the child runs work in a process group of its own, sends back the
// text it returns and ends with _exit(0). Its end is its exit, whoever else
// holds the pipe. The child's standard output goes to standard error, so
// whatever the module prints cannot mix with the report. A child still
// running after timeoutSeconds is killed. Afterwards the child's group is
// killed, and so is every process it left behind that an OrphanReaper caught.
// The parent's stdio buffers are flushed first so that the child cannot print
// them a second time.
ChildOutcome runInChild(const std::function<std::string()> &work, double timeoutSeconds);

// While it lives, this process is the reaper of its orphaned descendants
// (PR_SET_CHILD_SUBREAPER), so that a process a child starts stays within
// reach of runInChild even when it leaves the group with setsid.
class OrphanReaper {
  public:
    OrphanReaper();
    ~OrphanReaper();
    OrphanReaper(const OrphanReaper &) = delete;
    OrphanReaper &operator=(const OrphanReaper &) = delete;

  private:
    int before_ = 0;
};

} // namespace tintaro::host::validator
