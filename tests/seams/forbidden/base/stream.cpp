// The operating system floor reaching into the settings model: refused.
#include "base/byte_io.h"
#include "core/settings_model.h"
