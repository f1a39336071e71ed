// A shared rule reaching up into rendering: refused.
#include "core/settings_model.h"
#include "render/composite.h"
