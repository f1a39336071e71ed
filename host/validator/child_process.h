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
};

// Forks; the child runs work, sends back the text it returns and ends with
// _exit(0). The child's standard output goes to standard error, so whatever
// the module prints cannot mix with the report. A child still running after
// timeoutSeconds is killed. The parent's stdio buffers are flushed first so
// that the child cannot print them a second time.
ChildOutcome runInChild(const std::function<std::string()> &work, double timeoutSeconds);

// "SIGSEGV (Segmentation fault)".
std::string signalName(int signal);

} // namespace tintaro::host::validator
