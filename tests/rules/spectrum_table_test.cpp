// Tables built from spectrum definitions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rules/spectrum_table.h"
#include "tests/rules/spectrum_points.h"

namespace tintaro::test {
namespace {

struct Expectation {
    int entry;
    Rgb color;
};

struct WorkedExample {
    const char *name;
    std::initializer_list<PointSpec> points;
    std::vector<Expectation> entries;
};

const WorkedExample workedExamples[] = {
    {"two points, full range",
     {{100, {255, 128, 0}, 1}, {0, {0, 0, 255}, 1}},
     {{0, {0, 0, 255}},
      {1, {1, 0, 254}},
      {64, {64, 32, 191}},
      {127, {127, 63, 128}},
      {128, {128, 64, 127}},
      {200, {200, 100, 55}},
      {254, {254, 127, 1}},
      {255, {255, 128, 0}}}},
    {"three points, truncating",
     {{100, {255, 255, 255}, 1}, {50, {255, 0, 0}, 1}, {0, {0, 0, 0}, 1}},
     {{0, {0, 0, 0}},
      {1, {2, 0, 0}},
      {64, {128, 0, 0}},
      {126, {252, 0, 0}},
      {127, {255, 0, 0}},
      {128, {255, 1, 1}},
      {200, {255, 145, 145}},
      {254, {255, 253, 253}},
      {255, {255, 255, 255}}}},
};

TEST(SpectrumTable, WorkedExamples) {
    for (const WorkedExample &example : workedExamples) {
        SCOPED_TRACE(example.name);
        SpectrumPoint points[pointCount];
        makePoints(example.points, points);
        SpectrumTable table;
        buildSpectrumTable(0, points, table);
        for (const Expectation &expected : example.entries) {
            SCOPED_TRACE(expected.entry);
            EXPECT_EQ(entryOf(table, expected.entry), expected.color);
        }
    }
}

TEST(SpectrumTable, FullRangeGradientHoldsAtEveryEntry) {
    SpectrumPoint points[pointCount];
    makePoints({{100, {255, 128, 0}, 1}, {0, {0, 0, 255}, 1}}, points);
    SpectrumTable table;
    buildSpectrumTable(0, points, table);
    for (int e = 0; e < tableSize; ++e) {
        SCOPED_TRACE(e);
        const Rgb expected{uint8_t(e), uint8_t(128 * e / 255), uint8_t(255 - e)};
        EXPECT_EQ(entryOf(table, e), expected);
    }
}

// Expected ranges of one table: entries from..to hold color.
struct EntryRun {
    int from, to;
    Rgb color;
};

struct RunExample {
    const char *name;
    int spectrum;
    std::initializer_list<PointSpec> points;
    std::vector<EntryRun> runs;
};

const RunExample runExamples[] = {
    {"a single active point anywhere", 0, {{30, {10, 20, 30}, 1}}, {{0, 255, {10, 20, 30}}}},
    {"a single active point at the top", 3, {{100, {7, 7, 7}, 1}}, {{0, 255, {7, 7, 7}}}},
    {"a single active point at the bottom", 9, {{0, {9, 9, 9}, 1}}, {{0, 255, {9, 9, 9}}}},
    {"two points at one position: a hard step",
     0,
     {{60, {200, 0, 0}, 1}, {60, {0, 0, 200}, 1}},
     {{0, 153, {0, 0, 200}}, {154, 255, {200, 0, 0}}}},
    {"no active point, colour spectrum", 0, {{50, {9, 9, 9}, 0}}, {{0, 255, {0, 0, 0}}}},
    {"no active point, last colour spectrum", 5, {}, {{0, 255, {0, 0, 0}}}},
    {"no active point, alpha spectrum", 6, {{50, {9, 9, 9}, 0}}, {{0, 255, {255, 255, 255}}}},
    {"no active point, last alpha spectrum", 11, {}, {{0, 255, {255, 255, 255}}}},
    {"an active point at 0 is the whole bottom fill",
     0,
     {{0, {40, 40, 40}, 1}, {1, {90, 90, 90}, 1}},
     {{0, 0, {40, 40, 40}}, {2, 255, {90, 90, 90}}}},
};

TEST(SpectrumTable, RunsOfEqualEntries) {
    for (const RunExample &example : runExamples) {
        SCOPED_TRACE(example.name);
        SpectrumPoint points[pointCount];
        makePoints(example.points, points);
        SpectrumTable table;
        std::memset(table, 0xab, sizeof table); // nothing of this may survive
        buildSpectrumTable(example.spectrum, points, table);
        for (const EntryRun &run : example.runs)
            for (int e = run.from; e <= run.to; ++e) {
                SCOPED_TRACE(e);
                EXPECT_EQ(entryOf(table, e), run.color);
            }
    }
}

// The table for active points taken in the given order, with one division
// per entry as the interpolation rule states it.
void referenceTable(const SpectrumPoint (&points)[pointCount], const std::vector<int> &order,
                    SpectrumTable &table) {
    auto entry = [&](int k) { return points[order[k]].position * 255 / 100; };
    const int n = static_cast<int>(order.size());
    for (int c = 0; c < 3; ++c) {
        for (int e = entry(0) + 1; e <= 255; ++e)
            table[e][c] = points[order[0]].color[c];
        for (int v = 0; v + 1 < n; ++v) {
            const int hi = entry(v), lo = entry(v + 1);
            const int high = points[order[v]].color[c], low = points[order[v + 1]].color[c];
            for (int e = hi; e > lo; --e)
                table[e][c] = uint8_t((high * (e - lo) + low * (hi - e)) / (hi - lo));
        }
        for (int e = 0; e <= entry(n - 1); ++e)
            table[e][c] = points[order[n - 1]].color[c];
    }
}

// Reports the first entry in which the tables differ.
::testing::AssertionResult sameTable(const SpectrumTable &actual, const SpectrumTable &expected) {
    for (int e = 0; e < tableSize; ++e)
        if (!(entryOf(actual, e) == entryOf(expected, e)))
            return ::testing::AssertionFailure()
                   << "entry " << e << ": (" << int(actual[e][0]) << ", " << int(actual[e][1])
                   << ", " << int(actual[e][2]) << ") instead of (" << int(expected[e][0]) << ", "
                   << int(expected[e][1]) << ", " << int(expected[e][2]) << ")";
    return ::testing::AssertionSuccess();
}

struct OrderExample {
    uint8_t positions[pointCount];
    uint8_t active[pointCount];
    std::vector<int> order;
};

const OrderExample orderExamples[] = {
    {{0, 60, 60, 100, 0, 0}, {1, 1, 1, 1, 0, 0}, {3, 2, 1, 0}},
    {{0, 60, 60, 100, 70, 0}, {1, 1, 1, 1, 0, 0}, {3, 1, 2, 0}},
};

TEST(SpectrumTable, PointsSharingAPositionFollowTheExchangeOrder) {
    static const Rgb colors[pointCount] = {{10, 0, 0},  {0, 20, 0},  {0, 0, 30},
                                           {40, 40, 0}, {0, 50, 50}, {60, 0, 60}};
    for (const OrderExample &example : orderExamples) {
        SCOPED_TRACE(::testing::PrintToString(example.order));
        SpectrumPoint points[pointCount];
        for (int j = 0; j < pointCount; ++j)
            points[j] = point({example.positions[j], colors[j], example.active[j]});
        SpectrumTable table, expected;
        buildSpectrumTable(0, points, table);
        referenceTable(points, example.order, expected);
        EXPECT_TRUE(sameTable(table, expected));
    }
}

TEST(SpectrumTable, InterpolationMatchesTheDivisionAtEveryEntry) {
    static const uint8_t levels[] = {0, 1, 2, 3, 37, 127, 128, 200, 253, 254, 255};
    for (int lowPosition = 0; lowPosition < 100; ++lowPosition)
        for (uint8_t high : levels)
            for (uint8_t low : levels) {
                SpectrumPoint points[pointCount];
                makePoints({{100, {high, low, uint8_t(high ^ low)}, 1},
                            {uint8_t(lowPosition), {low, high, uint8_t(255 - low)}, 1}},
                           points);
                SpectrumTable table, expected;
                buildSpectrumTable(0, points, table);
                referenceTable(points, {0, 1}, expected);
                ASSERT_TRUE(sameTable(table, expected))
                    << int(high) << " at 100, " << int(low) << " at " << lowPosition;
            }
}

// Every pair of positions, so every span between two entries.
TEST(SpectrumTable, InterpolationMatchesTheDivisionForEverySpan) {
    static const Rgb highs[] = {{255, 0, 254}, {1, 128, 37}};
    static const Rgb lows[] = {{0, 255, 1}, {254, 127, 200}};
    for (int hiPosition = 1; hiPosition <= 100; ++hiPosition)
        for (int loPosition = 0; loPosition < hiPosition; ++loPosition)
            for (int k = 0; k < 2; ++k) {
                SpectrumPoint points[pointCount];
                makePoints({{uint8_t(loPosition), lows[k], 1}, {uint8_t(hiPosition), highs[k], 1}},
                           points);
                SpectrumTable table, expected;
                buildSpectrumTable(3, points, table);
                referenceTable(points, {1, 0}, expected);
                ASSERT_TRUE(sameTable(table, expected)) << hiPosition << " over " << loPosition;
            }
}

TEST(SpectrumTable, InactivePointsOnlyDecideTheOrderOfSharedPositions) {
    SpectrumPoint plain[pointCount];
    makePoints({{80, {200, 10, 10}, 1}, {20, {10, 200, 10}, 1}}, plain);
    SpectrumPoint crowded[pointCount];
    makePoints({{80, {200, 10, 10}, 1},
                {20, {10, 200, 10}, 1},
                {100, {255, 255, 255}, 0},
                {50, {1, 2, 3}, 0},
                {80, {99, 99, 99}, 0},
                {0, {7, 7, 7}, 0}},
               crowded);
    SpectrumTable expected, table;
    buildSpectrumTable(2, plain, expected);
    buildSpectrumTable(2, crowded, table);
    EXPECT_TRUE(sameTable(table, expected));
}

// Damaged data: positions beyond 100 and flags other than 0 and 1.
TEST(SpectrumTable, DamagedPointsStayInsideTheTable) {
    SpectrumPoint damaged[pointCount];
    makePoints({{250, {255, 0, 0}, 1}, {101, {0, 255, 0}, 2}, {0, {0, 0, 255}, 1}}, damaged);
    SpectrumPoint clamped[pointCount];
    makePoints({{100, {255, 0, 0}, 1}, {100, {0, 255, 0}, 0}, {0, {0, 0, 255}, 1}}, clamped);
    SpectrumTable table, expected;
    buildSpectrumTable(0, damaged, table);
    buildSpectrumTable(0, clamped, expected);
    EXPECT_TRUE(sameTable(table, expected));
    EXPECT_EQ(entryOf(table, 255), (Rgb{255, 0, 0}));

    // Only flags of exactly 1 count: a spectrum of flags 2 and 255 is empty.
    makePoints({{40, {5, 5, 5}, 2}, {60, {6, 6, 6}, 255}}, damaged);
    buildSpectrumTable(7, damaged, table);
    for (int e = 0; e < tableSize; ++e)
        ASSERT_EQ(entryOf(table, e), (Rgb{255, 255, 255}));
}

TEST(SpectrumTable, GatherPointsReadsTheThreeArraysOfTheKey) {
    MorphKey key;
    auto *bytes = reinterpret_cast<uint8_t *>(&key);
    for (std::size_t i = 0; i < sizeof key; ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    SpectrumPoint points[pointCount];
    gatherPoints(key, 7, points);
    // Point 2 of spectrum 7: position 7 * 6 + 2, green 72 + 7 * 18 + 2 * 3 + 1, flag 288 + 44.
    EXPECT_EQ(points[2].position, uint8_t(44 * 7 + 3));
    EXPECT_EQ(points[2].color[1], uint8_t(205 * 7 + 3));
    EXPECT_EQ(points[2].active, uint8_t(332 * 7 + 3));
    for (int s = 0; s < spectrumCount; ++s) {
        gatherPoints(key, s, points);
        for (int j = 0; j < pointCount; ++j) {
            ASSERT_EQ(points[j].position, key.positions[s][j]);
            ASSERT_EQ(0, std::memcmp(points[j].color, key.colors[s][j], 3));
            ASSERT_EQ(points[j].active, key.active[s][j]);
        }
    }
}

} // namespace
} // namespace tintaro::test
