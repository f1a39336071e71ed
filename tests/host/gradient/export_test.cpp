// Exports as other programs read them: stops at the table's own entries, a
// step as two stops at one offset, CSS opacity premultiplied, and every
// shipped preset read back to its table within one level.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "host/gradient/gradient_export.h"
#include "host/gradient/gradient_import.h"
#include "host/gradient/spectrum_rule.h"
#include "host/scene/preset_io.h"

namespace tintaro::host::gradient {
namespace {

MorphKey keyWith(const std::vector<FitPoint> &color, const std::vector<FitPoint> &alpha,
                 int channel = channelColor) {
    MorphKey key = defaultMorphKey();
    Import import;
    import.color.points = color;
    if (!alpha.empty()) {
        import.alpha = ChannelFit{};
        import.alpha->points = alpha;
    }
    applyImport(import, channel, key);
    return key;
}

std::string text(const std::vector<uint8_t> &bytes) { return {bytes.begin(), bytes.end()}; }

// The largest difference in levels between what a reader makes of the
// export, entry by entry, and the key's tables: opacity, and colour
// premultiplied by it (what is seen), straight where the format is straight.
int readingError(const MorphKey &key, int channel, const std::string &format) {
    const std::vector<uint8_t> bytes = exportGradient(key, channel, format, "x");
    const Result<Source> source = readGradient(bytes, format, "x", {});
    EXPECT_TRUE(source.ok()) << format << ": " << (source ? "" : describe(source.error()));
    if (!source) return 255;
    const Table color = spectrumTable(channel, pointsOf(key, channel));
    const Table alpha =
        spectrumTable(channel + channelCount, pointsOf(key, channel + channelCount));
    const bool carriesAlpha = format != "cpt";
    int worst = 0;
    for (int e = 0; e < tableSize; ++e) {
        const Rgba &s = source->samples[e];
        const double a = carriesAlpha ? alpha[e][0] / 255.0 : 1;
        const double sa = carriesAlpha ? s.a : 1;
        worst = std::max(worst, static_cast<int>(std::abs(sa - a) * 255 + 0.5 - 1e-9));
        const double c[3] = {s.r, s.g, s.b};
        for (int k = 0; k < 3; ++k) {
            const double seen = std::abs(c[k] * sa - color[e][k] / 255.0 * a) * 255;
            worst = std::max(worst, static_cast<int>(seen + 0.5 - 1e-9));
        }
    }
    return worst;
}

// A point at p sits at entry p * 255 / 100 (70 at 178, 69.8 %): a steep ramp
// written at p % is many levels off.
TEST(Export, StopsSitAtTheTablesEntries) {
    const MorphKey key = keyWith({{0, {0, 0, 0}}, {69, {0, 0, 0}}, {70, {255, 255, 255}}}, {});
    for (const char *format : {"ggr", "svg", "css", "cpt"})
        EXPECT_LE(readingError(key, channelColor, format), 1) << format;
    EXPECT_NE(text(exportGradient(key, channelColor, "css", "x")).find("#ffffff 69.8039%"),
              std::string::npos);
}

// The demo's reflectivity table: 200 up to entry 127, 0 above, two points at
// 50: the two stops half an entry above 127, at 0.5.
TEST(Export, AStepIsTwoStopsAtOneOffsetInEachFormatsWay) {
    const MorphKey key = keyWith({{50, {200, 200, 200}}, {50, {0, 0, 0}}}, {}, channelReflectivity);
    const std::string svg = text(exportGradient(key, channelReflectivity, "svg", "x"));
    EXPECT_NE(svg.find("<stop offset=\"0.500000\" stop-color=\"#c8c8c8\"/>\n"
                       "      <stop offset=\"0.500000\" stop-color=\"#000000\"/>"),
              std::string::npos)
        << svg;
    const std::string css = text(exportGradient(key, channelReflectivity, "css", "x"));
    EXPECT_NE(css.find("#c8c8c8 50%, #000000 50%"), std::string::npos) << css;
    // GIMP and GMT: two segments or bands meeting there with different colours.
    const std::string ggr = text(exportGradient(key, channelReflectivity, "ggr", "x"));
    EXPECT_NE(
        ggr.find("0.784314 0.784314 0.784314 1.000000 0 0 0 0\n0.500000 0.7500000 1 0.000000"),
        std::string::npos)
        << ggr;
    const std::string cpt = text(exportGradient(key, channelReflectivity, "cpt", "x"));
    EXPECT_NE(cpt.find("\t127.5\t200\t200\t200\n127.5\t0\t0\t0\t"), std::string::npos) << cpt;
    for (const char *format : {"ggr", "svg", "css", "cpt", "csv", "png"}) {
        EXPECT_LE(readingError(key, channelReflectivity, format), 0) << format;
        // Read back into the channel: the same table.
        const Result<Source> source =
            readGradient(exportGradient(key, channelReflectivity, format, "x"), format, "x", {});
        ASSERT_TRUE(source.ok());
        ImportOptions options;
        options.channel = channelReflectivity;
        MorphKey again = defaultMorphKey();
        applyImport(fitSource(*source, options), channelReflectivity, again);
        EXPECT_EQ(spectrumTable(channelReflectivity, pointsOf(again, channelReflectivity)),
                  spectrumTable(channelReflectivity, pointsOf(key, channelReflectivity)))
            << format;
    }
}

// CSS interpolates #rrggbbaa premultiplied; the tables are straight.
TEST(Export, CssOpacityReadsAsTheTables) {
    const MorphKey key = keyWith({{0, {255, 0, 0}}, {100, {0, 0, 255}}},
                                 {{0, {255, 255, 255}}, {50, {20, 20, 20}}, {100, {0, 0, 0}}});
    EXPECT_LE(readingError(key, channelColor, "css"), 1);
    const Exported cpt = exportGradientFile(key, channelColor, "cpt", "x");
    ASSERT_EQ(cpt.notes.size(), 1u);
    EXPECT_NE(cpt.notes[0].find("alpha dropped"), std::string::npos);
    EXPECT_TRUE(exportGradientFile(key, channelColor, "svg", "x").notes.empty());
}

// Every shipped preset, every channel with points, every format: read back
// and imported into the same channel, the same tables within one level.
TEST(Export, EveryShippedPresetComesBackWithinOneLevel) {
    namespace fs = std::filesystem;
    const fs::path examples = fs::path(TINTARO_SOURCE_DIR) / "examples" / "presets";
    std::vector<fs::path> presets;
    for (const fs::path &dir : {examples, examples / "maps"})
        for (const fs::directory_entry &f : fs::directory_iterator(dir))
            if (f.path().extension() == ".tnx") presets.push_back(f.path());
    ASSERT_GE(presets.size(), 13u);
    for (const fs::path &preset : presets) {
        const Result<SettingsData> settings = readPreset(preset.string());
        ASSERT_TRUE(settings.ok()) << preset;
        for (const MorphKey &key : settings->keys)
            for (int channel = 0; channel < channelCount; ++channel) {
                std::array<int, pointCount> order{};
                if (activeOrder(pointsOf(key, channel), order) == 0 &&
                    activeOrder(pointsOf(key, channel + channelCount), order) == 0)
                    continue;
                for (const char *format : {"ggr", "svg", "css", "cpt", "csv", "png"}) {
                    const std::string what = preset.filename().string() + " channel " +
                                             std::to_string(channel) + " " + format;
                    EXPECT_LE(readingError(key, channel, format), 1) << what;
                    const Result<Source> source =
                        readGradient(exportGradient(key, channel, format, "x"), format, "x", {});
                    ASSERT_TRUE(source.ok()) << what;
                    ImportOptions options;
                    options.channel = channel;
                    if (channel != channelColor) options.component = Component::r;
                    MorphKey again = key;
                    applyImport(fitSource(*source, options), channel, again);
                    for (int s : {channel, channel + channelCount}) {
                        if (s >= channelCount && format == std::string("cpt")) continue;
                        const Table want = spectrumTable(s, pointsOf(key, s));
                        const Table got = spectrumTable(s, pointsOf(again, s));
                        int worst = 0;
                        for (int e = 0; e < tableSize; ++e)
                            for (int k = 0; k < (s == 0 ? 3 : 1); ++k)
                                worst = std::max(worst, std::abs(want[e][k] - got[e][k]));
                        EXPECT_LE(worst, 1) << what << ", spectrum " << s;
                    }
                }
            }
    }
}

} // namespace
} // namespace tintaro::host::gradient
