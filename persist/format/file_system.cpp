// What the file layer shares on every platform: the words for a fault and
// the seam for tests. Needs nothing of the platform's part.
#include "persist/format/file_system.h"

#include <atomic>

namespace tintaro::format::files {

namespace {

std::atomic<int> plannedStep{-1};
std::atomic<int> plannedCode{0};

} // namespace

std::string describe(const Fault &fault) {
    switch (fault.step) {
    case Step::refused:
        return fault.reason;
    case Step::open:
        return "cannot be opened: " + fault.reason;
    case Step::read:
        return "cannot be read: " + fault.reason;
    case Step::create:
        return "cannot be created: " + fault.reason;
    case Step::write:
        return "cannot be written: " + fault.reason;
    case Step::flush:
        return "cannot be flushed to disk: " + fault.reason;
    case Step::replace:
        return "cannot be replaced: " + fault.reason;
    }
    return fault.reason;
}

void failNextForTesting(Step step, int systemCode) {
    plannedCode = systemCode;
    plannedStep = static_cast<int>(step);
}

namespace detail {

bool takeFault(Step step, int &code) {
    int expected = static_cast<int>(step);
    if (!plannedStep.compare_exchange_strong(expected, -1)) return false;
    code = plannedCode;
    return true;
}

} // namespace detail

} // namespace tintaro::format::files
