// The host taking the module's rendering code instead of the shared rule: refused.
#include "render/frame_plan.h"
#include "rules/spectrum_table.h"
