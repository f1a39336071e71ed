/*
 * Loads the reference data of the gradient tests and measures how far two sets of samples lie
 * apart. The loaders find their files under TINTARO_SOURCE_DIR through one path helper. Trouble
 * with a file is recorded as a test failure, yet the loader still returns, with unread entries
 * left at their initial values.
 */
#include "tests/host/gradient/gradient_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace tintaro::test {

using host::gradient::Rgba;

std::string fixturePath(const std::string &name) {
    return std::string(TINTARO_SOURCE_DIR) + "/tests/host/gradient/fixtures/" + name;
}

std::vector<uint8_t> fixtureBytes(const std::string &name) {
    std::ifstream in(fixturePath(name), std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Samples samplesCsv(const std::string &name) {
    std::ifstream in(fixturePath(name));
    EXPECT_TRUE(in) << name;
    Samples samples{};
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        int e = -1;
        Rgba c;
        // The header line fails the five-field parse and is skipped like any malformed row; the
        // row count below reveals a lost one.
        if (std::sscanf(line.c_str(), "%d,%lf,%lf,%lf,%lf", &e, &c.r, &c.g, &c.b, &c.a) != 5 ||
            e < 0 || e >= tableSize)
            continue;
        samples[e] = {c.r / 255, c.g / 255, c.b / 255, c.a / 255};
        ++rows;
    }
    EXPECT_EQ(rows, tableSize) << name;
    return samples;
}

Agreement agreement(const Samples &x, const Samples &y) {
    Agreement out;
    for (int e = 0; e < tableSize; ++e) {
        const double d =
            host::gradient::distance(host::gradient::toOklab(x[e]), host::gradient::toOklab(y[e]));
        // The strict comparison keeps the first of equally bad entries; worstEntry follows colour
        // only, not alpha.
        if (d > out.color) out.color = d, out.worstEntry = e;
        out.alpha = std::max(out.alpha, std::abs(x[e].a - y[e].a));
    }
    return out;
}

Samples viridis() {
    std::ifstream in(fixturePath("viridis.csv"));
    Samples samples{};
    std::string line;
    int e = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        Rgba c;
        // These values are already in 0..1, so nothing is divided. Surplus rows aren't stored but
        // still counted, so the final check fails on them.
        if (e < tableSize && std::sscanf(line.c_str(), "%lf,%lf,%lf", &c.r, &c.g, &c.b) == 3)
            samples[e] = c;
        ++e;
    }
    EXPECT_EQ(e, tableSize);
    return samples;
}

} // namespace tintaro::test
