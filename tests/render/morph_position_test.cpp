// The morph position between keys.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/morph_position.h"

namespace tintaro {
namespace {

struct Row {
    double m;
    int32_t keyCount;
    int32_t lower, upper;
    double fraction;
};

const double inf = std::numeric_limits<double>::infinity();

const Row rows[] = {
    {0, 4, 0, 0, 0},
    {0.25, 4, 0, 1, 0.25},
    {1.0, 4, 1, 1, 1.0},
    {1.5, 4, 1, 2, 0.5},
    {2.0, 4, 2, 2, 1.0},
    {2.75, 4, 2, 3, 0.75},
    {-3, 4, 0, 0, 0},
    {7.5, 4, 3, 3, 1.0}, // beyond the last key: the last key
    {0.6, 1, 0, 0, 0},   // one key: every value uses key 0
    {1022.5, 1024, 1022, 1023, 0.5},
    {std::numeric_limits<double>::quiet_NaN(), 4, 0, 0, 0},
    {inf, 4, 3, 3, 1.0},
    {-inf, 4, 0, 0, 0},
    // Damaged key counts are taken as 1 and as the capacity.
    {2.5, 0, 0, 0, 0},
    {2.5, -7, 0, 0, 0},
    {5000, 5000, 1023, 1023, 1.0},
};

TEST(MorphPosition, KeysAndFraction) {
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::Message() << "m " << row.m << ", " << row.keyCount << " keys");
        const MorphPosition at = morphPosition(row.m, row.keyCount);
        EXPECT_EQ(at.lower, row.lower);
        EXPECT_EQ(at.upper, row.upper);
        EXPECT_EQ(at.fraction, row.fraction);
    }
}

// Above 1 the fraction is what subtracting 1.0 while above 1 leaves.
TEST(MorphPosition, FractionAboveOneIsTheRepeatedSubtraction) {
    for (double m = 1.0; m < 40; m += 0.37) {
        double f = m;
        while (f > 1.0)
            f -= 1.0;
        ASSERT_EQ(morphPosition(m, 64).fraction, f) << m;
    }
}

} // namespace
} // namespace tintaro
