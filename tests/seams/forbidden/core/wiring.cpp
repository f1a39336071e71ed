// The ground floor reaching up into rendering: refused.
#include "core/host_abi.h"
#include "render/spectrum_table.h"
