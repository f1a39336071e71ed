// Test binaries' side of the file layer's seam (base/planned_fault.h): a
// binary that links tintaro_planned_fault can make a system call fail.
#pragma once

#include "base/fault.h"

namespace tintaro::base::files {

// The next call of step fails with the system error code given (an errno
// value, or a GetLastError value on Windows), as if the system had refused
// it. One fault at a time, in any thread.
void failNextForTesting(Step step, int systemCode);

} // namespace tintaro::base::files
