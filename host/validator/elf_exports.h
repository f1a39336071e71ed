// The symbols a shared object exports, read from its file.
#pragma once

#include <string>
#include <vector>

#include "host/errors/result.h"

namespace tintaro::host::validator {

// Names of the defined symbols of the dynamic symbol table with global,
// weak or unique binding and default or protected visibility: what another
// object can bind to. The file is read as hostile data: a damaged file is
// refused with an error, never read out of bounds. 64-bit little-endian ELF only.
Result<std::vector<std::string>> exportedSymbols(const std::string &path);

} // namespace tintaro::host::validator
