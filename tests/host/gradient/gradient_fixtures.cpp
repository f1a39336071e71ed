#include "tests/host/gradient/gradient_fixtures.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

namespace tintaro::test {

using host::gradient::Rgba;

std::string fixturePath(const std::string &name) {
    return std::string(TINTARO_SOURCE_DIR) + "/tests/host/gradient/fixtures/" + name;
}

Samples viridis() {
    std::ifstream in(fixturePath("viridis.csv"));
    Samples samples{};
    std::string line;
    int e = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        Rgba c;
        if (e < tableSize && std::sscanf(line.c_str(), "%lf,%lf,%lf", &c.r, &c.g, &c.b) == 3)
            samples[e] = c;
        ++e;
    }
    EXPECT_EQ(e, tableSize);
    return samples;
}

} // namespace tintaro::test
