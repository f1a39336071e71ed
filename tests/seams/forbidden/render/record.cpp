// A floor reaching up into the top room's record: refused.
#include "module/instance.h"
