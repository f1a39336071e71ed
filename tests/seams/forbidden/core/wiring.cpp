// The ground floor reaching up into rendering: refused.
#include "core/host_abi.h"
#include "render/frame_plan.h"
