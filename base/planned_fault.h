// A link-time seam for tests of the file layer. Before each system call the
// layer asks takeFault whether that step is to fail. The product links
// planned_fault_none.cpp, where no fault is ever planned; test binaries link
// an object of their own that defines takeFault in its place (given to the
// linker before the libraries, so the product's object is never pulled in).
#pragma once

#include "base/fault.h"

namespace tintaro::base::files::detail {

// True, with code set to the system error to report, when the next call of
// step is to fail as if the system had refused it.
bool takeFault(Step step, int &code);

} // namespace tintaro::base::files::detail
