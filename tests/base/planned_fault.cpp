// Replaces the product's takeFault (base/planned_fault_none.cpp) in the
// test binaries that link this object.
#include "tests/base/planned_fault.h"

#include <atomic>

#include "base/planned_fault.h"

namespace tintaro::base::files {

namespace {

std::atomic<int> plannedStep{-1};
std::atomic<int> plannedCode{0};

} // namespace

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

} // namespace tintaro::base::files
