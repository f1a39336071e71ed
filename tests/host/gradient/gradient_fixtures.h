// Shared by the gradient tests: the fixture files and a source made from stops.
#pragma once

#include <string>

#include "host/gradient/fit.h"

namespace tintaro::test {

using host::gradient::Samples;

// The path of a fixture in tests/host/gradient/fixtures/.
std::string fixturePath(const std::string &name);

// matplotlib's 256 published viridis entries, from the fixture table.
Samples viridis();

} // namespace tintaro::test
