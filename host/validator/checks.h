// The groups of checks, in the order they run; allChecks() joins them.
#pragma once

#include <vector>

#include "host/validator/validator.h"

namespace tintaro::host::validator {

std::vector<Check> loadChecks();      // the module file, its descriptor and server table
std::vector<Check> entryChecks();     // entering the shader server
std::vector<Check> instanceChecks();  // lifecycle, saved state and flags
std::vector<Check> renderChecks();    // frameUpdate, evaluate, allocation, figures
std::vector<Check> interfaceChecks(); // the interface server and its panel

} // namespace tintaro::host::validator
