// The product's side of the seam: nothing is planned to fail. Alone in its
// object, so that a test's definition replaces it at link time.
#include "base/planned_fault.h"

namespace tintaro::base::files::detail {

bool takeFault(Step, int &) { return false; }

} // namespace tintaro::base::files::detail
