/*
 * Runs pieces of work in forked children that share one pipe back to the parent. open makes the
 * pipe, start is called once per worker, and collect then reads reports until the pipe ends and
 * reaps the crew. collect closes both ends, so no worker can be started after it.
 */
#include "host/process/workers.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tintaro::host::process {

Result<Workers> Workers::open() {
    Result<Pipe> pipe = makePipe();
    if (!pipe) return pipe.error();
    return Workers(std::move(*pipe));
}

Result<void> Workers::start(const Work &work) {
    const int fd = pipe_.write.get();
    Result<Child> child = startChild([&] {
        pipe_.read.close();
        return work([fd](int value) {
            const ssize_t n = ::write(fd, &value, sizeof value);
            (void)n; // a lost report only stalls the bar
        });
    });
    if (!child) return child.error();
    children_.push_back(std::move(*child));
    return {};
}

std::vector<Ending> Workers::collect(const std::function<void(int)> &report,
                                     const volatile std::sig_atomic_t *cancel) {
    // While the parent held a write end, the read below would never see the end of the pipe.
    pipe_.write.close();
    const int fd = pipe_.read.get();
    bool passedOn = false;
    while (true) {
        if (cancel != nullptr && *cancel != 0 && !passedOn) {
            for (const Child &child : children_)
                child.signal(static_cast<int>(*cancel));
            passedOn = true;
        }
        // Woken by the signal or, should it come just before poll, by the timeout.
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, passedOn || cancel == nullptr ? -1 : 100);
        if (ready <= 0) continue;
        int value = 0;
        const ssize_t n = ::read(fd, &value, sizeof value);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 bytes means the last write end has closed. Writes as small as an int are
        // atomic on a pipe, so reports from several workers do not mix.
        if (n != static_cast<ssize_t>(sizeof value)) break;
        report(value);
    }
    pipe_.read.close();
    std::vector<Ending> endings;
    endings.reserve(children_.size());
    for (Child &child : children_)
        endings.push_back(child.wait());
    children_.clear();
    return endings;
}

} // namespace tintaro::host::process
