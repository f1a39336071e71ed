// The RGB / HSV conversions: examples, whole turns, every sector, extremes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "rules/hsv.h"
#include "tests/rules/triples.h"

namespace tintaro::test {
namespace {

// back is what toRgb gives for hsv and may differ from rgb, because the hue is cut to a whole
// step: (200, 100, 50) has hue 14.17, stored as 14, and returns with 99 for green.
struct Conversion {
    Triple rgb, hsv, back;
};

const Conversion conversions[] = {
    {{255, 0, 0}, {0, 255, 255}, {255, 0, 0}},
    {{0, 255, 0}, {85, 255, 255}, {0, 255, 0}},
    {{0, 0, 255}, {170, 255, 255}, {0, 0, 255}},
    {{200, 100, 50}, {14, 191, 200}, {200, 99, 50}},
    {{100, 100, 100}, {0, 0, 100}, {100, 100, 100}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    // Negative raw hue -42.5 wraps to 212.
    {{255, 0, 255}, {212, 255, 255}, {252, 0, 255}},
};

TEST(ColourConversion, TableOfExamples) {
    for (const Conversion &row : conversions) {
        SCOPED_TRACE(::testing::PrintToString(row.rgb));
        EXPECT_EQ(toHsv(row.rgb), row.hsv);
        EXPECT_EQ(toRgb(row.hsv), row.back);
    }
}

// A turn is 255 steps, not 256, so hue 255 is red again, like 0. Negative turns matter because %
// keeps the sign: 1 - 765 = -764 leaves -254, which needs another 255 to reach 1.
TEST(ColourConversion, HuesAreTakenModuloAFullTurn) {
    static const int32_t hues[] = {0, 1, 42, 43, 127, 128, 200, 254};
    for (int32_t hue : hues)
        for (int turns : {-3, -1, 1, 2, 1000}) {
            SCOPED_TRACE(::testing::Message() << hue << " + " << turns << " turns");
            EXPECT_EQ(toRgb({hue + 255 * turns, 180, 220}), toRgb({hue, 180, 220}));
        }
    EXPECT_EQ(toRgb({255, 255, 255}), (Triple{255, 0, 0}));
    // The smallest int32_t leaves -128 modulo 255, so it must act as hue 127.
    EXPECT_EQ(toRgb({std::numeric_limits<int32_t>::min(), 10, 20}),
              toRgb({std::numeric_limits<int32_t>::min() % 255 + 255, 10, 20}));
}

// Every hue sector of hsvToRgb, against the components the sector takes.
TEST(ColourConversion, EverySectorFromPrimariesAndSecondaries) {
    struct Row {
        Triple rgb;
        int32_t hue;
    };
    // A sector is 255 / 6 = 42.5 steps wide, so yellow at 42.5 is stored as 42 and cyan at 127.5
    // as 127; orange lies inside the first sector at 21.
    static const Row rows[] = {
        {{255, 255, 0}, 42}, {{0, 255, 255}, 127}, {{255, 0, 255}, 212}, {{255, 128, 0}, 21}};
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.rgb));
        const Triple hsv = toHsv(row.rgb);
        EXPECT_EQ(hsv.a, row.hue);
        const Triple back = toRgb(hsv);
        // Hue steps of 1/255 of a turn lose at most a few units per component.
        EXPECT_NEAR(back.a, row.rgb.a, 6);
        EXPECT_NEAR(back.b, row.rgb.b, 6);
        EXPECT_NEAR(back.c, row.rgb.c, 6);
    }
}

TEST(ColourConversion, ExtremeIntegersGiveDefinedResults) {
    const int32_t lo = std::numeric_limits<int32_t>::min();
    const int32_t hi = std::numeric_limits<int32_t>::max();
    // The spread between lo and hi does not fit in int32_t, so these rows exercise the differences
    // taken inside the conversion.
    static const Triple inputs[] = {{lo, hi, 0},  {hi, lo, hi},   {lo, lo, lo},
                                    {hi, hi, -1}, {-5, -1, -300}, {1, 0, -70000}};
    for (const Triple &input : inputs) {
        SCOPED_TRACE(::testing::PrintToString(input));
        const Triple hsv = toHsv(input);
        EXPECT_EQ(hsv.c, std::max({input.a, input.b, input.c}));
        EXPECT_GE(hsv.a, 0);
        EXPECT_LE(hsv.a, 255);
        // No result is expected here; the calls only have to complete, first with the raw input
        // taken as a hue, saturation and value far out of range.
        toRgb(input);
        toRgb(hsv);
    }
}

} // namespace
} // namespace tintaro::test
