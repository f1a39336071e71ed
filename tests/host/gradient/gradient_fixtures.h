// Shared by the gradient tests: the fixture files and the check of a reader's refusals.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host/gradient/fit.h"
#include "host/gradient/source.h"

namespace tintaro::test {

using host::gradient::Samples;

// The path of a fixture in tests/host/gradient/fixtures/.
std::string fixturePath(const std::string &name);

// matplotlib's 256 published viridis entries, from the fixture table.
Samples viridis();

// A fixture's bytes.
std::vector<uint8_t> fixtureBytes(const std::string &name);

// Samples written as "e,r,g,b,a" rows in 0..255 (a header line first), as the
// reference renderings and the formats' rules give them.
Samples samplesCsv(const std::string &name);

// The largest OKLab distance between two readings' colours, entry by entry,
// and the largest difference of their alphas.
struct Agreement {
    double color = 0, alpha = 0;
    int worstEntry = 0;
};
Agreement agreement(const Samples &x, const Samples &y);

// A text a reader must refuse, with part of the place and of the message it must give.
struct Broken {
    std::string text, place, message;
};

// Each case is refused, naming the file it was read as.
template <class Read>
void expectRefusals(Read read, const std::vector<Broken> &cases, const std::string &file = "bad") {
    for (const Broken &c : cases) {
        const host::Result<host::gradient::Source> s = read(c.text, file);
        ASSERT_FALSE(s.ok()) << c.text;
        EXPECT_EQ(s.error().file, file);
        EXPECT_NE(s.error().place.find(c.place), std::string::npos)
            << c.text << " -> " << s.error().place;
        EXPECT_NE(s.error().message.find(c.message), std::string::npos)
            << c.text << " -> " << s.error().message;
    }
}

} // namespace tintaro::test
