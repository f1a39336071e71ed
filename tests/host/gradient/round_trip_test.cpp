// Export then import: linear gradients of two to six points come back as
// the same points, and so the same table, in every format.
#include <gtest/gtest.h>

#include "host/gradient/gradient_export.h"
#include "host/gradient/gradient_import.h"
#include "host/gradient/spectrum_rule.h"

namespace tintaro::host::gradient {
namespace {

// Goes through applyImport, the same step the tests use to take a reading back, so the two keys
// they compare differ just by what export, reading and fitting did in between.
MorphKey keyWith(const std::vector<FitPoint> &color, const std::vector<FitPoint> &alpha) {
    MorphKey key = defaultMorphKey();
    ChannelFit fit;
    fit.points = color;
    Import import;
    import.color = fit;
    // An empty alpha leaves import.alpha unset instead of giving it a fit without points; that is
    // how a gradient without opacity is told apart.
    if (!alpha.empty()) {
        ChannelFit a;
        a.points = alpha;
        import.alpha = a;
    }
    applyImport(import, channelColor, key);
    return key;
}

// Positions are whole percents and need not fall on a table entry: 7 % of 255 is 17.85. The fourth
// gradient stops at 83 and the fifth starts at 3, so ends that fall short of the table's own are
// covered too.
const std::vector<std::vector<FitPoint>> gradients = {
    {{0, {0, 0, 0}}, {100, {255, 255, 255}}},
    {{0, {255, 0, 0}}, {50, {0, 255, 0}}, {100, {0, 0, 255}}},
    {{0, {12, 34, 56}}, {7, {200, 10, 10}}, {64, {1, 2, 3}}, {100, {255, 254, 253}}},
    {{0, {68, 1, 84}},
     {13, {72, 47, 127}},
     {32, {50, 101, 145}},
     {62, {33, 173, 134}},
     {83, {137, 216, 74}}},
    {{3, {9, 9, 9}},
     {20, {250, 0, 0}},
     {41, {0, 250, 0}},
     {63, {0, 0, 250}},
     {99, {200, 200, 0}},
     {100, {1, 2, 3}}},
};

TEST(RoundTrip, EveryFormatGivesBackTheSamePointsAndTable) {
    for (const char *format : {"ggr", "svg", "css", "cpt", "csv", "png"})
        for (const auto &points : gradients) {
            const MorphKey key = keyWith(points, {});
            const std::vector<uint8_t> bytes = exportGradient(key, channelColor, format, "trip");
            const Result<Source> source = readGradient(bytes, format, "trip", {});
            // Has to end the test on failure, since the lines below dereference the result.
            ASSERT_TRUE(source.ok()) << format << ": " << describe(source.error());
            const Import back = fitSource(*source, pointCount);
            EXPECT_FALSE(back.alpha) << format;
            // A fresh key, so that what is compared comes from the reading and not from the key
            // that was exported.
            MorphKey again = defaultMorphKey();
            applyImport(back, channelColor, again);
            // Index 0 is the colour itself; its opacity sits at channelCount, which the next test
            // compares.
            EXPECT_EQ(spectrumTable(0, pointsOf(again, 0)), spectrumTable(0, pointsOf(key, 0)))
                << format << ", " << points.size() << " points";
            // The points themselves, but for ends repeating their neighbour's colour
            // (a first point above 0 reads back as itself, the table being the same).
            std::vector<FitPoint> expected = points;
            // Stops on a mismatch because the loop indexes the points read back by the expected
            // count.
            ASSERT_EQ(back.color.points.size(), expected.size()) << format;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                // Exact equality, as positions are whole percents and colours are bytes: a drift
                // of one percent or one level fails.
                EXPECT_EQ(back.color.points[i].position, expected[i].position) << format;
                EXPECT_EQ(back.color.points[i].rgb, expected[i].rgb) << format;
            }
        }
}

TEST(RoundTrip, OpacityComesBackWhereTheFormatCarriesIt) {
    const std::vector<FitPoint> color = {{0, {255, 0, 0}}, {50, {0, 255, 0}}, {100, {0, 0, 255}}};
    // Opacity is given as a grey, so {40, 40, 40} stands for an alpha of 40/255.
    const std::vector<FitPoint> alpha = {
        {0, {255, 255, 255}}, {50, {40, 40, 40}}, {100, {128, 128, 128}}};
    const MorphKey key = keyWith(color, alpha);
    const Table expected = spectrumTable(channelCount, pointsOf(key, channelCount));
    // The formats css and cpt, covered above for colour, are not in this list.
    for (const char *format : {"ggr", "svg", "csv", "png"}) {
        const std::vector<uint8_t> bytes = exportGradient(key, channelColor, format, "alpha");
        const Result<Source> source = readGradient(bytes, format, "alpha", {});
        ASSERT_TRUE(source.ok()) << format;
        const Import back = fitSource(*source, pointCount);
        ASSERT_TRUE(back.alpha) << format;
        MorphKey again = defaultMorphKey();
        applyImport(back, channelColor, again);
        // Just the tables are compared: the fit may place its points elsewhere as long as they
        // draw the same opacity.
        EXPECT_EQ(spectrumTable(channelCount, pointsOf(again, channelCount)), expected) << format;
    }
}

} // namespace
} // namespace tintaro::host::gradient

namespace tintaro::host::gradient {
namespace {

// A value channel takes a component of the colours: their luminance (Rec. 709
// Y of linear sRGB, encoded again) by default, or r, g or b.
TEST(ValueChannel, TakesTheLuminanceOrTheComponentAsked) {
    Source source;
    source.linearStops = std::vector<Stop>{{0, {1, 0, 0, 1}}, {1, {0, 1, 0, 1}}};
    // This source is put together by hand, so its samples are derived from its stops to keep the
    // two in agreement.
    source.samples = sampleLinear(*source.linearStops);
    source.stopCount = 2;
    // Red's luminance of 0.2126 encodes to about 0.498, level 127, and green's 0.7152 to about
    // 0.862, level 220. Blue is 0 at both ends, so its row expects a flat table.
    const struct {
        Component component;
        int first, last;
    } cases[] = {{Component::luma, 127, 220},
                 {Component::r, 255, 0},
                 {Component::g, 0, 255},
                 {Component::b, 0, 0}};
    for (const auto &c : cases) {
        ImportOptions options;
        options.channel = channelLuminosity;
        options.component = c.component;
        const Import import = fitSource(source, options);
        EXPECT_EQ(import.colorScale, Scale::value);
        // With no points the loop at the end would pass without having checked anything.
        ASSERT_FALSE(import.color.points.empty()) << componentName(c.component);
        const Table table = fitTable(import.color, import.colorScale);
        EXPECT_NEAR(table[0][0], c.first, 1) << componentName(c.component);
        EXPECT_NEAR(table[tableSize - 1][0], c.last, 1) << componentName(c.component);
        for (const FitPoint &p : import.color.points)
            EXPECT_TRUE(p.rgb[0] == p.rgb[1] && p.rgb[1] == p.rgb[2]);
    }
    // A grey keeps its value.
    Samples grey{};
    for (int e = 0; e < tableSize; ++e)
        grey[e] = {e / 255.0, e / 255.0, e / 255.0, 1};
    // The luminance weights sum to 1, so equal components come back as the same value after
    // decoding and encoding; 1e-12 leaves room for rounding.
    const Samples values = valueSamples(grey, Component::luma);
    for (int e = 0; e < tableSize; ++e)
        EXPECT_NEAR(values[e].r, e / 255.0, 1e-12);
}

} // namespace
} // namespace tintaro::host::gradient
