// The per-sample helpers: their tables and the edge factor.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "render/sample_math.h"

namespace tintaro {
namespace {

// The tables are built at compile time; they must hold what the divisions
// give at run time, bit for bit.
TEST(SampleMath, TablesHoldTheRunTimeQuotients) {
    volatile double divisor = 255.0, percent = 100.0;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const double unit = b / divisor;
        EXPECT_EQ(byteUnit[b], unit);
        EXPECT_EQ(alphaAtFullOpacity[b], (unit * percent) / percent);
    }
}

// sourceValue without branches is the plain clamp and truncation, for the
// values at and around its ends, the specials, and a sweep of 0..1 and beyond.
TEST(SampleMath, SourceValueIsTheClampedTruncation) {
    const auto plain = [](double surfaceValue) {
        double scaled = surfaceValue * 255;
        scaled = scaled > 0 ? scaled : 0; // also NaN
        scaled = scaled < 255 ? scaled : 255;
        return static_cast<int32_t>(scaled);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {nan,
                                  -nan,
                                  inf,
                                  -inf,
                                  0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  1e308,
                                  -1e308,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::nextafter(1.0, 2.0),
                                  std::nextafter(1.0, 0.0)};
    for (int b = 0; b <= 256; ++b)
        for (const double around :
             {std::nextafter(b / 255.0, -1.0), b / 255.0, std::nextafter(b / 255.0, 2.0)})
            values.push_back(around);
    for (int k = -200000; k <= 400000; ++k)
        values.push_back(k / 200000.0 + k * 1e-9);
    for (const double value : values)
        ASSERT_EQ(sourceValue(value), plain(value)) << value;
}

TEST(SampleMath, EdgeFactor) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        double cosine, threshold;
        int32_t invert;
        double e;
    };
    static const Row rows[] = {
        {0.25, 0.5, 0, 0.5},
        {0.25, 0.5, 1, 0.5},
        {0.6, 0.5, 0, 1.0},
        {0.6, 0.5, 1, 0.0},
        {-0.5, 0.5, 0, -1.0},
        {-0.5, 0.5, 1, 2.0},
        {0.3, 0.0, 0, 1.0},
        {0.0, 0.0, 0, 1.0},
        {0.0, 0.0, 1, 0.0},
        {-0.3, 0.0, 0, 0.0},
        {-0.3, 0.0, 1, 1.0},
        {nan, 0.5, 0, 1.0},
        {0.5, nan, 1, 0.0},
        {inf, 0.5, 0, 1.0},
        {-inf, 0.5, 0, 0.0},
        {0.5, inf, 0, 0.0},
        {inf, inf, 0, 1.0},
        {0.5, 0.5, 2, 1.0}, // only 1 inverts
        // -0.0 is a zero threshold: full opacity at and above it.
        {0.3, -0.0, 0, 1.0},
        {0.3, -0.0, 1, 0.0},
        {-0.3, -0.0, 0, 0.0},
        {0.0, -0.0, 0, 1.0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << row.cosine << " / " << row.threshold << ", invert " << row.invert);
        EXPECT_EQ(edgeFactor(row.cosine, row.threshold, row.invert), row.e);
    }
}

// A fade that has no value keeps the value it started from; a value
// without one stays as it came.
TEST(SampleMath, FadeIn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        double value, top, o, faded;
    };
    static const Row rows[] = {
        {0.25, 0.75, 0.5, 0.5},  {0.25, 0.75, 0.0, 0.25},    {0.25, 0.75, -0.0, 0.25},
        {0.25, 0.75, nan, 0.25}, {-0.0, 0.0, 0.0, -0.0},     {0.25, 0.75, 1.0, 0.75},
        {inf, 0.5, 0.5, inf},    {-inf, 0.5, 1.0, -inf},     {inf, inf, 0.5, inf},
        {0.5, nan, 0.5, 0.5},    {0.5, 0.5, inf, 0.5},       {0.5, 0.5, -inf, 0.5},
        {0.5, inf, 0.5, inf},    {1e308, -1e308, 1.0, -inf},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::Message() << row.value << " to " << row.top << " by " << row.o);
        const double faded = fadeIn(row.value, row.top, row.o);
        EXPECT_EQ(std::bit_cast<uint64_t>(faded), std::bit_cast<uint64_t>(row.faded));
    }
    EXPECT_TRUE(std::isnan(fadeIn(nan, 0.5, 0.5)));
}

} // namespace
} // namespace tintaro
