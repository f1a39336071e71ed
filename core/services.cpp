#include "core/services.h"

namespace tintaro {

ModuleServices services = {};

} // namespace tintaro
