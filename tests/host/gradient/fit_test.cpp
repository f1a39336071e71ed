// The fit on viridis, on sources a few points give exactly, and on opacity.
#include <gtest/gtest.h>

#include "host/gradient/fit.h"
#include "tests/host/gradient/gradient_fixtures.h"

namespace tintaro::host::gradient {
namespace {

// Measured: a worst distance of 0.0063 with the colours refined; the bound is
// the one promised to users, with room for rounding across builds.
TEST(Fit, ViridisWithSixPointsStaysWithinHalfANoticeableDifference) {
    const ChannelFit fit = fitSamples(test::viridis(), Scale::oklab, 6);
    ASSERT_EQ(fit.points.size(), 6u);
    EXPECT_LE(fit.worst, 0.011);
    EXPECT_EQ(fit.aboveNoticeable, 0);
    EXPECT_EQ(fit.points.front().position, 0);
    EXPECT_EQ(fit.points.back().position, 100);
    for (std::size_t i = 1; i < fit.points.size(); ++i)
        EXPECT_LT(fit.points[i - 1].position, fit.points[i].position);
    RecordProperty("worst", std::to_string(fit.worst));
}

TEST(Fit, FewerPointsFitWorseAndEachBudgetIsKept) {
    const Samples source = test::viridis();
    double previous = 1e9;
    for (int n = 2; n <= 6; ++n) {
        const ChannelFit fit = fitSamples(source, Scale::oklab, n);
        EXPECT_EQ(fit.points.size(), static_cast<std::size_t>(n));
        EXPECT_LT(fit.worst, previous) << n << " points";
        previous = fit.worst;
    }
}

// A table the module built from a few points comes back as those points,
// with no error and no spare points.
TEST(Fit, ATableOfFewPointsGivesThemBack) {
    const std::vector<std::vector<FitPoint>> cases = {
        {{0, {0, 0, 0}}, {100, {255, 255, 255}}},
        {{0, {255, 0, 0}}, {37, {0, 128, 255}}, {100, {10, 200, 30}}},
        {{0, {12, 34, 56}},
         {20, {250, 0, 0}},
         {41, {0, 250, 0}},
         {63, {0, 0, 250}},
         {99, {200, 200, 0}},
         {100, {1, 2, 3}}},
    };
    for (const std::vector<FitPoint> &points : cases) {
        ChannelFit given;
        given.points = points;
        const Table table = spectrumTable(0, keyPoints(given));
        Samples source{};
        for (int e = 0; e < tableSize; ++e)
            source[e] = {table[e][0] / 255.0, table[e][1] / 255.0, table[e][2] / 255.0, 1};
        const ChannelFit fit = fitSamples(source, Scale::oklab, 6);
        EXPECT_EQ(fit.worst, 0);
        ASSERT_EQ(fit.points.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(fit.points[i].position, points[i].position);
            EXPECT_EQ(fit.points[i].rgb, points[i].rgb);
        }
    }
}

TEST(Fit, OpacityIsFittedOnItsOwnScale) {
    Samples source{};
    for (int e = 0; e < tableSize; ++e)
        source[e] = {0.5, 0.5, 0.5, e < 128 ? 1.0 - e / 127.0 * 0.75 : 0.25};
    EXPECT_FALSE(opaque(source));
    const ChannelFit fit = fitSamples(source, Scale::alpha, 6);
    EXPECT_LE(fit.worst, 1.0 / 255);
    for (const FitPoint &p : fit.points)
        EXPECT_TRUE(p.rgb[0] == p.rgb[1] && p.rgb[1] == p.rgb[2]);
    EXPECT_EQ(fit.points.front().rgb[0], 255);
    EXPECT_EQ(fit.points.back().rgb[0], 64);
}

TEST(Fit, KeyPointsRunByFallingPositionWithTheSpareOnesInactive) {
    ChannelFit fit;
    fit.points = {{0, {1, 1, 1}}, {50, {2, 2, 2}}, {100, {3, 3, 3}}};
    const std::array<SpectrumPoint, pointCount> points = keyPoints(fit);
    EXPECT_EQ(points[0].position, 100);
    EXPECT_EQ(points[2].position, 0);
    EXPECT_EQ(points[2].color[0], 1);
    for (int j = 0; j < pointCount; ++j)
        EXPECT_EQ(points[j].active, j < 3 ? 1 : 0);
}

} // namespace
} // namespace tintaro::host::gradient
