// The host reading the module's live record: refused.
#include "core/instance.h"
