// A crew of worker processes that tell their parent of each piece done,
// a number at a time through one pipe, while the parent passes a cancelling
// signal on to them.
#pragma once

#include <csignal>
#include <functional>
#include <vector>

#include "host/errors/result.h"
#include "host/process/child.h"
#include "host/process/pipe.h"

namespace tintaro::host::process {

class Workers {
  public:
    // The pipe the workers report through; its error says "cannot make a pipe: ...".
    static Result<Workers> open();

    // Forks worker number size() running work(report) and exiting with what
    // it returns; report(n) tells the parent n. The error's message is the
    // system's reason.
    using Work = std::function<int(const std::function<void(int)> &report)>;
    Result<void> start(const Work &work);
    std::size_t size() const { return children_.size(); }

    // Calls report(n) for every number the workers send until every worker
    // has closed its end. Once *cancel is other than 0 (a handler set it) it
    // is sent to every worker, once; the signal must not restart the reads
    // (no SA_RESTART). Then waits for every worker: their ends, in the
    // order they were started.
    std::vector<Ending> collect(const std::function<void(int)> &report,
                                const volatile std::sig_atomic_t *cancel);

  private:
    explicit Workers(Pipe pipe) : pipe_(std::move(pipe)) {}
    Pipe pipe_;
    std::vector<Child> children_;
};

} // namespace tintaro::host::process
