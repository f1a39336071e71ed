// GMT colour tables, rows of numbers and PNG strips.
#include <gtest/gtest.h>
#include <png.h>

#include "host/gradient/gradient_export.h"
#include "host/gradient/source.h"
#include "tests/host/gradient/gradient_fixtures.h"

namespace tintaro::host::gradient {
namespace {

using test::expectRefusals;

// Works with the readers that take a text and a name. It uses EXPECT since ASSERT returns without
// a value, which a function returning a Source cannot do; after a failure the caller goes on with
// a default Source.
template <class Read> Source readOk(Read read, const std::string &text) {
    Result<Source> source = read(text, "test");
    EXPECT_TRUE(source.ok()) << (source ? "" : describe(source.error()));
    return source ? std::move(source).value() : Source{};
}

TEST(Cpt, RgbBandsMapTheirRangeAndTheExtraColoursAreReported) {
    // The range -10 to 10 maps to 0 to 1, so z = 0 lands at (0 + 10) / 20 = 0.5. Both slices are
    // red there and share that stop, giving three stops and not four. Tabs, spaces and r/g/b
    // triples are mixed on purpose of coverage.
    const Source s = readOk(readCpt, "# a GMT table\n# COLOR_MODEL = RGB\n"
                                     "-10\t0\t0\t0\t0\t255\t0\t0\n"
                                     "0 255/0/0 10 255/255/255\n"
                                     "B 0 0 0\nF 255 255 255\nN 128 128 128\n");
    ASSERT_TRUE(s.linearStops);
    ASSERT_EQ(s.linearStops->size(), 3u);
    EXPECT_EQ((*s.linearStops)[1].position, 0.5);
    EXPECT_EQ(s.samples[255].g, 1);
    // One note covers the background, foreground and NaN colours together.
    ASSERT_EQ(s.dropped.size(), 1u);
    EXPECT_NE(s.dropped[0].find("B, F, N"), std::string::npos);
}

TEST(Cpt, OnlyPlusHsvOrLowerCaseHsvInterpolatesInHsv) {
    // Half way from red to blue: green in HSV (hue 120), purple in RGB.
    for (const char *model : {"+HSV", "hsv"}) {
        // Entry 128 lies at 128/255, just past half way, so the hue is about 120.5 and green is
        // near its full value. The path through the hues is not a straight line in RGB, so no
        // linear stops are offered.
        const Source s =
            readOk(readCpt, std::string("# COLOR_MODEL = ") + model + "\n0 0-1-1 1 240-1-1\n");
        EXPECT_GT(s.samples[128].g, 0.95) << model;
        EXPECT_FALSE(s.linearStops) << model;
    }
    // Upper case HSV says just how the colours are written. Red to blue is then mixed in RGB:
    // green stays 0 and red at entry 128 is 1 - 128/255 = 127/255.
    const Source upper = readOk(readCpt, "# COLOR_MODEL = HSV\n0 0-1-1 1 240-1-1\n");
    EXPECT_EQ(upper.samples[128].g, 0);
    EXPECT_NEAR(upper.samples[128].r, 127 / 255.0, 1e-9);
    EXPECT_TRUE(upper.linearStops); // converted to RGB, the slice is a straight line
}

TEST(Cpt, TheColourFormsGmtAccepts) {
    // Each line gives the colour of z = 0 and of z = 1 in one of GMT's ways of writing it.
    const struct {
        const char *text;
        // Transparency is the reverse of opacity: red@25 has an alpha of 0.75 and blue@100 one of
        // 0. In c/m/y/k, 0/0/0/50 is half black, so 0.5 in each component.
        Rgba z0, z1;
    } cases[] = {
        {"0 black 1 gray80", {0, 0, 0, 1}, {0.8, 0.8, 0.8, 1}},
        {"0 Gray 1 darkorange3",
         {190 / 255.0, 190 / 255.0, 190 / 255.0, 1}, // X11's gray
         {205 / 255.0, 102 / 255.0, 0, 1}},
        {"0 51 1 255", {0.2, 0.2, 0.2, 1}, {1, 1, 1, 1}},               // a single grey
        {"0 255/0/0 1 #0000ff", {1, 0, 0, 1}, {0, 0, 1, 1}},            // r/g/b, hex
        {"0 0-1-1 1 120-1-0.5", {1, 0, 0, 1}, {0, 0.5, 0, 1}},          // h-s-v
        {"0 0/100/100/0 1 0/0/0/50", {1, 0, 0, 1}, {0.5, 0.5, 0.5, 1}}, // c/m/y/k in percent
        {"0 red@25 1 blue@100", {1, 0, 0, 0.75}, {0, 0, 1, 0}},         // transparency
        {"0 0 0 0 1 255 255 255 L ;low", {0, 0, 0, 1}, {1, 1, 1, 1}},   // flag and label
        {"0 black 1 white;label", {0, 0, 0, 1}, {1, 1, 1, 1}},
        {"0 black 1 white B", {0, 0, 0, 1}, {1, 1, 1, 1}},
    };
    for (const auto &c : cases) {
        const Source s = readOk(readCpt, c.text);
        // Entries 0 and 255 are the exact ends of the range, so the colours are compared without
        // interpolation coming in.
        for (const auto &[e, want] : {std::pair{0, c.z0}, std::pair{255, c.z1}}) {
            const Rgba got = s.samples[e];
            EXPECT_NEAR(got.r, want.r, 1e-9) << c.text << " at " << e;
            EXPECT_NEAR(got.g, want.g, 1e-9) << c.text << " at " << e;
            EXPECT_NEAR(got.b, want.b, 1e-9) << c.text << " at " << e;
            EXPECT_NEAR(got.a, want.a, 1e-9) << c.text << " at " << e;
        }
    }
    // Under this model a colour takes four bare columns, so the line reads as z = 0 with 0 100 100
    // 0, which is red, and z = 1 with 100 0 100 0, which is green.
    const Source cmyk = readOk(readCpt, "# COLOR_MODEL = CMYK\n0 0 100 100 0 1 100 0 100 0\n");
    EXPECT_EQ(cmyk.samples[0], (Rgba{1, 0, 0, 1}));
    EXPECT_EQ(cmyk.samples[255], (Rgba{0, 1, 0, 1}));
}

TEST(Cpt, CategoriesAreEqualStepsInTheFilesOrder) {
    // The z values 0, 1 and 5 are unevenly spaced, yet each category gets a third of the table.
    // The N line is not counted as a category.
    const Source s = readOk(readCpt, "# COLOR_MODEL = RGB\n0 red ;first\n1 0/255/0\n"
                                     "5 blue\nN gray\n");
    EXPECT_EQ(s.samples[0], (Rgba{1, 0, 0, 1}));
    // The first border is at 255 / 3 = 85, so entries 84 and 86 lie on either side of it; 85
    // itself is left untested.
    EXPECT_EQ(s.samples[84], (Rgba{1, 0, 0, 1}));
    EXPECT_EQ(s.samples[86], (Rgba{0, 1, 0, 1}));
    EXPECT_EQ(s.samples[255], (Rgba{0, 0, 1, 1}));
    EXPECT_FALSE(s.linearStops);
    EXPECT_NE(s.dropped[0].find("3 categories"), std::string::npos);
}

TEST(Cpt, BrokenTablesAreRefusedWithTheirPlace) {
    // A row holds the text, the place and a part of the message; columns count from 1 and point at
    // the offending field. In the overflow rows -1e308 and 1e308 are finite, but their distance of
    // 2e308 exceeds the largest double, be it within one slice or across two. 1e309 is already too
    // large by itself and so is refused as a number.
    expectRefusals(readCpt,
                   {
                       {"0 0 0 0 1 255 255\n", "line 1, column 1", "a slice is"},
                       {"0 0 0 0 1 255 255 x\n", "line 1, column 19", "not a number"},
                       {"0 0 0 300 1 0 0 0\n", "line 1, column 7", "outside 0..255"},
                       {"0 0-2-1 1 red\n", "line 1, column 5", "outside 0..1"},
                       {"0 nosuch 1 red\n", "line 1, column 3", "not a colour name"},
                       {"0 p200/16 1 red\n", "line 1, column 3", "pattern"},
                       {"1 0 0 0 0 0 0 0\n", "line 1, column 9", "not above"},
                       {"0 red 1 blue\n0 red\n", "line 2, column 1", "category"},
                       {"# COLOR_MODEL = XYZ\n", "line 1", "colour model"},
                       {"# nothing\n", "", "no slices"},
                       // Numbers that overflow once the range is scaled.
                       {"-1e308 0 0 0 1e308 255 255 255\n", "line 1, column 14", "too wide"},
                       {"-1e308 red 0 blue\n0 blue 1e308 red\n", "line 2, column 8", "too wide"},
                       {"0 red 1e309 blue\n", "line 1, column 7", "not a number"},
                   });
}

TEST(Table, CsvInUnitsAndWhitespaceInBytes) {
    // The header line must be passed over, and the values, none above 1, taken as units. The
    // second text goes up to 255 and is taken as bytes. The separator does not decide this: the
    // next test has 0 and 1 separated by spaces and expects units.
    std::string unitRows = "r,g,b\n", byteRows;
    for (int e = 0; e < 256; ++e) {
        unitRows += std::to_string(e / 255.0) + ",0.5,0\n";
        byteRows += std::to_string(255 - e) + " 0 " + std::to_string(e) + " 128\n";
    }
    const Source units = readOk(readTable, unitRows);
    // std::to_string writes six decimals, hence the wide tolerance of 1e-6.
    EXPECT_NEAR(units.samples[100].r, 100 / 255.0, 1e-6);
    EXPECT_EQ(units.samples[100].g, 0.5);
    // Three columns mean opaque; the fourth column of the other text is the opacity.
    EXPECT_EQ(units.samples[100].a, 1);
    const Source bytes = readOk(readTable, byteRows);
    EXPECT_EQ(bytes.samples[0].r, 1);
    EXPECT_EQ(bytes.samples[255].b, 1);
    EXPECT_EQ(bytes.samples[7].a, 128 / 255.0);
}

TEST(Table, OtherRowCountsAreResampled) {
    const Source s = readOk(readTable, "0 0 0\n1 1 1\n0 0 0\n");
    EXPECT_EQ(s.samples[0].r, 0);
    // The three rows sit at 0, 0.5 and 1. Entry 64 is at 64/255, in the first half, so it reads 2
    // * 64/255 = 128/255.
    EXPECT_NEAR(s.samples[64].r, 128 / 255.0, 1e-9);
    EXPECT_EQ(s.samples[255].r, 0);
}

TEST(Table, BrokenTablesAreRefusedWithTheirPlace) {
    // The first row sets the number of columns that the second must match. A wrong value is
    // reported at its own column, a wrong count at the start of the row, and a fault of the whole
    // text without a place.
    expectRefusals(readTable, {
                                  {"0 0 0\n1 1\n", "line 2, column 1", "2 values"},
                                  {"0 0 0\n1 1 1 1\n", "line 2, column 1", "different number"},
                                  {"0 0 0\n1 x 1\n", "line 2, column 3", "'x'"},
                                  {"0 0 0\n1 -1 1\n", "line 2, column 3", "'-1'"},
                                  {"0 0 0\n1 1 300\n", "line 2, column 5", "'300'"},
                                  {"0 0 0\n", "", "two rows"},
                                  {std::string("0 0 0\n\x01", 7), "", "binary"},
                              });
}

TEST(PngStrip, TheMiddleRowOrColumnWithItsOpacity) {
    // A strip written by the exporter: a 256 x 16 picture of the table.
    MorphKey key = defaultMorphKey();
    // Points 0 and 5 are made active so that the opacity has two ends. The point set to 0 is
    // expected at entry 0, the blue end, and the opaque one at entry 255.
    key.active[channelCount][0] = key.active[channelCount][5] = 1; // colour alpha: 255 down to 0
    key.colors[channelCount][5][0] = 0;
    const std::vector<uint8_t> png = exportGradient(key, channelColor, "png", "strip");
    const Result<Source> s = readPngStrip(png, "strip.png");
    ASSERT_TRUE(s.ok()) << describe(s.error());
    EXPECT_EQ(s->samples[0].b, 1);   // blue at 0
    EXPECT_EQ(s->samples[255].r, 1); // red at 100
    EXPECT_EQ(s->samples[0].a, 0);
    EXPECT_EQ(s->samples[255].a, 1);

    // A tall 3 x 64 image: its middle column, from red at the top to blue.
    std::vector<uint8_t> pixels(std::size_t{3} * 64 * 3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 3; ++x) {
            // The outer columns are black, so reading the wrong column, or averaging the three,
            // would miss the full red and blue expected at the ends.
            uint8_t *p = &pixels[static_cast<std::size_t>(y * 3 + x) * 3];
            p[0] = x == 1 ? static_cast<uint8_t>(255 - y * 255 / 63) : 0;
            p[2] = x == 1 ? static_cast<uint8_t>(y * 255 / 63) : 0;
        }
    png_image image{};
    // libpng's simplified API requires a zeroed structure with its version set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 64;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With a null buffer libpng just reports the size needed. The second call then fills the
    // buffer and sets size to the bytes written, which the resize below follows. The row stride of
    // 0 means tightly packed rows.
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    std::vector<uint8_t> tall(size);
    ASSERT_TRUE(
        png_image_write_to_memory(&image, tall.data(), &size, 0, pixels.data(), 0, nullptr));
    tall.resize(size);
    const Result<Source> column = readPngStrip(tall, "tall.png");
    ASSERT_TRUE(column.ok());
    EXPECT_EQ(column->samples[0].r, 1);
    EXPECT_EQ(column->samples[255].b, 1);
    // The image has no alpha channel, so it reads as opaque.
    EXPECT_EQ(column->samples[255].a, 1);

    // Three bytes are shorter than the eight of a PNG signature.
    const Result<Source> bad = readPngStrip(std::vector<uint8_t>{1, 2, 3}, "bad.png");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().message.find("not a readable PNG"), std::string::npos);
}

// A PNG written field by field through libpng: rows of samples of the given depth and type,
// optionally interlaced and with a gAMA chunk.
std::vector<uint8_t> writePng(png_uint_32 width, png_uint_32 height, int depth, int type,
                              bool interlaced, const std::vector<std::vector<uint16_t>> &rows,
                              double gamma = 0) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands over its output in pieces; the pointer to out travels as the I/O pointer, and
    // the callback appends each piece to it.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto *o = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, depth, type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Has to come before png_write_info, which writes the header chunks. A gamma of 0 leaves the
    // chunk out.
    if (gamma > 0) png_set_gAMA(png, info, gamma);
    png_write_info(png, info);
    std::vector<std::vector<uint8_t>> bytes;
    for (const auto &row : rows) {
        std::vector<uint8_t> b;
        for (uint16_t v : row) {
            // PNG stores 16-bit samples with the high byte first. At other depths a sample takes
            // one whole byte, so this serves depths 8 and 16 but not the packed ones below.
            if (depth == 16) b.push_back(static_cast<uint8_t>(v >> 8));
            b.push_back(static_cast<uint8_t>(v));
        }
        bytes.push_back(std::move(b));
    }
    // png_write_image takes one pointer per row and runs the interlacing passes itself. The
    // buffers in bytes must live until it returns, and there must be as many rows as the header's
    // height.
    std::vector<png_bytep> pointers;
    for (auto &b : bytes)
        pointers.push_back(b.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(PngStrip, SamplesAreSrgbEncodedAtEveryDepthUnlessGammaSaysOtherwise) {
    // Grey strips 256 wide: 16-bit e * 257 (the 8-bit value e at full precision), interlaced
    // too, and a 16-bit strip whose gAMA of 1 says its samples are linear light.
    std::vector<uint16_t> grey16, grey8;
    for (uint16_t e = 0; e < 256; ++e)
        grey16.push_back(static_cast<uint16_t>(e * 257)), grey8.push_back(e);
    // Three equal rows, so the choice of the middle one has no bearing on the values.
    const std::vector<std::vector<uint16_t>> rows16(3, grey16), rows8(3, grey8);
    const struct {
        const char *what;
        std::vector<uint8_t> png;
        // The expected value at entry 128: 128/255, about 0.502, when the samples are sRGB
        // encoded, and about 0.737 when they are linear and still have to be encoded.
        double at128;
    } cases[] = {
        {"16-bit", writePng(256, 3, 16, PNG_COLOR_TYPE_GRAY, false, rows16), 128 / 255.0},
        {"8-bit, interlaced", writePng(256, 3, 8, PNG_COLOR_TYPE_GRAY, true, rows8), 128 / 255.0},
        {"16-bit, interlaced", writePng(256, 3, 16, PNG_COLOR_TYPE_GRAY, true, rows16),
         128 / 255.0},
        {"16-bit, linear by its gAMA", writePng(256, 3, 16, PNG_COLOR_TYPE_GRAY, false, rows16, 1),
         linearToSrgb(128 / 255.0)},
    };
    for (const auto &c : cases) {
        const Result<Source> s = readPngStrip(c.png, "strip.png");
        ASSERT_TRUE(s.ok()) << c.what << ": " << describe(s.error());
        // Tight enough to show a linear strip rounded to 8 bits after encoding, which may be off
        // by up to half a level, about 0.002.
        EXPECT_NEAR(s->samples[128].r, c.at128, 1e-9) << c.what;
        EXPECT_NEAR(s->samples[128].b, c.at128, 1e-9) << c.what;
        EXPECT_EQ(s->samples[128].a, 1) << c.what;
        // Black and white stay put under either reading of the gamma, so the ends are the same for
        // the four strips.
        EXPECT_EQ(s->samples[0].g, 0) << c.what;
        EXPECT_NEAR(s->samples[255].g, 1, 1e-12) << c.what;
    }
}

TEST(PngStrip, AChunkClaimingGigabytesIsNotAllocated) {
    // 49 bytes: a 1 x 1 image, then a tEXt chunk claiming 2 GiB.
    const std::vector<uint8_t> hostile = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49,
        0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02,
        0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x7f, 0xff, 0xff, 0xf0, 0x74, 0x45,
        0x58, 0x74, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::size_t largest = 0;
    // The optional third argument receives the largest allocation asked for while reading, also
    // when the file is refused.
    const Result<Source> s = readPngStrip(hostile, "hostile.png", &largest);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().message.find("not a readable PNG"), std::string::npos);
    // The bound is 1 MiB, far below the size claimed, so the refusal must come before memory for
    // the chunk is requested.
    EXPECT_LT(largest, std::size_t{1} << 20);
    EXPECT_GT(largest, 0u); // the counter saw libpng's allocations
}

} // namespace
} // namespace tintaro::host::gradient
