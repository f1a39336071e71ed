// The host reading the module's live record: refused.
#include "module/instance.h"
