// The fit on viridis, on sources a few points give exactly, on opacity, on
// hard edges, what the artist keeps and weighs, and what can be seen.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include "host/gradient/fit.h"
#include "host/gradient/source.h"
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

namespace tintaro::host::gradient {
namespace {

Samples fromTable(const Table &table, double alpha = 1) {
    Samples source{};
    for (int e = 0; e < tableSize; ++e)
        source[e] = {table[e][0] / 255.0, table[e][1] / 255.0, table[e][2] / 255.0, alpha};
    return source;
}

Table tableOf(const std::vector<FitPoint> &points) {
    ChannelFit given;
    given.points = points;
    return spectrumTable(0, keyPoints(given));
}

// A hard edge is one step (two points at one position), not a run of points
// chasing it; the step's table is the source's.
TEST(Fit, AHardEdgeBecomesAStep) {
    const std::vector<std::vector<FitPoint>> cases = {
        {{50, {200, 200, 200}}, {50, {0, 0, 0}}},
        {{0, {255, 0, 0}}, {30, {255, 255, 0}}, {30, {0, 0, 255}}, {100, {0, 255, 255}}},
        {{0, {0, 0, 0}}, {70, {255, 255, 255}}, {70, {20, 40, 60}}},
    };
    for (const std::vector<FitPoint> &points : cases) {
        const Samples source = fromTable(tableOf(points));
        const ChannelFit fit = fitSamples(source, Scale::oklab, 6);
        EXPECT_EQ(fit.worst, 0) << points.size() << " points";
        ASSERT_EQ(fit.points.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(fit.points[i].position, points[i].position);
            EXPECT_EQ(fit.points[i].rgb, points[i].rgb);
        }
        EXPECT_EQ(tableOf(fit.points), tableOf(points));
    }
}

TEST(Fit, KeptPositionsHoldAPointAndWeightsSteerTheError) {
    const Samples source = test::viridis();
    for (const std::vector<int> &keep : {std::vector<int>{50}, {10, 90}, {0, 33, 66, 100}}) {
        FitOptions options;
        options.keep = keep;
        const ChannelFit fit = fitSamples(source, Scale::oklab, options);
        for (int k : keep)
            EXPECT_TRUE(std::any_of(fit.points.begin(), fit.points.end(), [&](const FitPoint &p) {
                return p.position == k;
            })) << k;
    }
    // Three points over viridis: weighing 0..20 hard brings that range's error down;
    // a weight of 0 elsewhere leaves the rest free.
    const auto rangeWorst = [&](const ChannelFit &fit, int from, int to) {
        const Table table = tableOf(fit.points);
        double worst = 0;
        for (int e = entryOf(from); e <= entryOf(to); ++e)
            worst = std::max(worst, entryDistance(source, Scale::oklab, e, table[e]));
        return worst;
    };
    FitOptions plain;
    plain.maxPoints = 3;
    FitOptions weighted = plain;
    for (int e = 0; e < tableSize; ++e)
        weighted.weight[e] = e <= entryOf(20) ? 10 : 0;
    const ChannelFit a = fitSamples(source, Scale::oklab, plain);
    const ChannelFit b = fitSamples(source, Scale::oklab, weighted);
    EXPECT_LT(rangeWorst(b, 0, 20), rangeWorst(a, 0, 20) / 2);
}

// Points that add nothing merge: an end point of its neighbour's colour, the
// middle of three alike, a step between equal colours.
TEST(Fit, PointsOfEqualColourMerge) {
    const std::vector<FitPoint> flat = {{0, {9, 9, 9}}, {40, {9, 9, 9}}, {100, {250, 250, 250}}};
    const ChannelFit fit = fitSamples(fromTable(tableOf(flat)), Scale::oklab, 6);
    EXPECT_EQ(fit.worst, 0);
    ASSERT_EQ(fit.points.size(), 2u);
    EXPECT_EQ(fit.points[0].position, 40);
    Samples constant{};
    constant.fill({0.2, 0.4, 0.6, 1});
    EXPECT_EQ(fitSamples(constant, Scale::oklab, 6).points.size(), 1u);
}

// Entries at alpha 1/255 or less show nothing, and the others count by their
// alpha: a fade to transparent whose hidden colours are noise fits exactly.
TEST(Fit, OnlyWhatCanBeSeenCounts) {
    Samples source{};
    for (int e = 0; e < tableSize; ++e) {
        const double a = e < 128 ? 1.0 - e / 128.0 : 0;
        source[e] = {1, 0, 0, a};
        if (a <= invisibleAlpha)
            source[e] = {(e * 37 % 255) / 255.0, (e * 91 % 255) / 255.0, 0.5, a};
    }
    const ChannelFit fit = fitSamples(source, Scale::oklab, 6);
    EXPECT_EQ(fit.worst, 0);
    EXPECT_EQ(fit.aboveNoticeable, 0);
    EXPECT_TRUE(fit.lost.empty());
    // Half transparent, half the distance.
    Samples half = source;
    for (Rgba &c : half)
        c = {1, 0, 0, 0.5};
    const ChannelFit blue = measurePoints(half, Scale::oklab, {{0, {0, 0, 255}}});
    EXPECT_NEAR(blue.worst, 0.5 * entryDistance(half, Scale::oklab, 0, {0, 0, 255}), 1e-12);
    EXPECT_NEAR(blue.mean, blue.worst, 1e-12);
}

// A broken sample never makes a NaN figure.
TEST(Fit, ANaNSampleIsNotAFigure) {
    Samples source = test::viridis();
    source[100].g = std::nan("");
    const ChannelFit fit =
        measurePoints(source, Scale::oklab, {{0, {0, 0, 0}}, {100, {255, 255, 255}}});
    EXPECT_TRUE(std::isfinite(fit.worst));
    EXPECT_TRUE(std::isfinite(fit.mean));
}

// The "Ember Lookdev" file: six points keep every band a tenth wide
// or more within 0.03 of the source, and what they lose is listed.
TEST(Fit, TheEmberFileKeepsItsWideBandsAndSaysWhatWasLost) {
    std::ifstream in(test::fixturePath("ember_lookdev.ggr"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Result<Source> source = readGgr(text, "ember", {});
    ASSERT_TRUE(source.ok());
    const ChannelFit fit = fitSamples(source->samples, Scale::oklab, 6);
    const Table table = tableOf(fit.points);
    int run = 0, widest = 0;
    for (int e = 0; e < tableSize; ++e) {
        run =
            entryDistance(source->samples, Scale::oklab, e, table[e]) > keptDistance ? run + 1 : 0;
        widest = std::max(widest, run);
    }
    EXPECT_LT(widest, tableSize / 10);
    ASSERT_FALSE(fit.lost.empty());
    for (const LostBand &band : fit.lost) {
        EXPECT_GT(band.worst, keptDistance);
        EXPECT_LE(band.first, band.last);
    }
    // The edge at three quarters (yellow to pink) is among what was lost.
    EXPECT_TRUE(std::any_of(fit.lost.begin(), fit.lost.end(),
                            [](const LostBand &b) { return b.first <= 192 && b.last >= 192; }));
    RecordProperty("worst", std::to_string(fit.worst));
    RecordProperty("mean", std::to_string(fit.mean));
}

} // namespace
} // namespace tintaro::host::gradient
