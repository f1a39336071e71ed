// The banded PNG encoder against libpng's reader: every compression gives
// back the very pixels, and bands encoded apart and in any order join to
// the file one encoder writes.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <span>
#include <vector>

#include "host/image/png_encoder.h"

namespace tintaro::host {
namespace {

// A picture with smooth parts (that filters and deflate shrink) and noise
// (that they cannot), so that both kinds of deflate block occur.
std::vector<uint8_t> picture(const PngLayout &layout, bool noisy) {
    std::vector<uint8_t> pixels(layout.rowBytes() * static_cast<std::size_t>(layout.height));
    uint32_t state = 12345;
    for (int y = 0; y < layout.height; ++y)
        for (std::size_t i = 0; i < layout.rowBytes(); ++i) {
            state = state * 1664525u + 1013904223u;
            const auto smooth = static_cast<uint8_t>((y * 3 + static_cast<int>(i) / 2) & 255);
            pixels[static_cast<std::size_t>(y) * layout.rowBytes() + i] =
                noisy && (i / 7 + static_cast<std::size_t>(y)) % 3 != 0
                    ? static_cast<uint8_t>(state >> 24)
                    : smooth;
        }
    return pixels;
}

std::vector<uint8_t> decode(const std::vector<uint8_t> &file, int channels, int &width,
                            int &height) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, file.data(), file.size()) == 0) return {};
    png.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr) == 0) return {};
    width = static_cast<int>(png.width);
    height = static_cast<int>(png.height);
    return pixels;
}

struct Shape {
    int width, height, channels;
    bool noisy;
};
constexpr Shape shapes[] = {
    {1, 1, 3, false},   // one band of one row
    {97, 130, 3, true}, // a last band shorter than the rest
    {3, 200, 4, false}, // RGBA, one row a band
    {640, 70, 3, true}, // bands of several rows, noise that does not compress
    {2000, 9, 4, true}, // rows wider than deflate's window
};

TEST(PngEncoder, EveryCompressionDecodesToThePixels) {
    for (const PngCompression compression :
         {PngCompression::fast, PngCompression::standard, PngCompression::small})
        for (const Shape &shape : shapes) {
            const PngLayout layout{shape.width, shape.height, shape.channels, compression};
            SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height) + "x" +
                         std::to_string(shape.channels) + " compression " +
                         std::to_string(static_cast<int>(compression)));
            const std::vector<uint8_t> pixels = picture(layout, shape.noisy);
            const Result<std::vector<uint8_t>> file = encodePng(layout, pixels.data());
            ASSERT_TRUE(file);
            int width = 0, height = 0;
            EXPECT_EQ(decode(*file, shape.channels, width, height), pixels);
            EXPECT_EQ(width, shape.width);
            EXPECT_EQ(height, shape.height);
        }
}

TEST(PngEncoder, BandsEncodedApartJoinToTheOneEncodersFile) {
    const PngLayout layout{97, 130, 3, PngCompression::standard};
    ASSERT_GT(layout.bands(), 2);
    const std::vector<uint8_t> pixels = picture(layout, true);
    const Result<std::vector<uint8_t>> whole = encodePng(layout, pixels.data());
    ASSERT_TRUE(whole);
    // Last band first, each into a room of its own, as workers would.
    std::vector<std::vector<uint8_t>> rooms(static_cast<std::size_t>(layout.bands()));
    std::vector<PngBand> bands(rooms.size());
    for (int b = layout.bands() - 1; b >= 0; --b) {
        std::vector<uint8_t> &room = rooms[static_cast<std::size_t>(b)];
        room.assign(layout.bandCapacity(b), 0);
        const uint8_t *rows =
            pixels.data() + layout.rowBytes() * static_cast<std::size_t>(layout.bandFirstRow(b));
        const Result<PngBand> band = encodeBand(layout, b, rows, room);
        ASSERT_TRUE(band);
        bands[static_cast<std::size_t>(b)] = *band;
    }
    std::vector<std::span<const uint8_t>> chunks;
    for (std::size_t b = 0; b < rooms.size(); ++b)
        chunks.emplace_back(rooms[b].data(), bands[b].size);
    EXPECT_EQ(joinPng(layout, chunks, bands), *whole);
}

TEST(PngEncoder, BandsCoverEveryRowOnce) {
    for (const Shape &shape : shapes) {
        const PngLayout layout{shape.width, shape.height, shape.channels, PngCompression::fast};
        int next = 0;
        for (int b = 0; b < layout.bands(); ++b) {
            EXPECT_EQ(layout.bandFirstRow(b), next);
            EXPECT_GT(layout.bandEndRow(b), next);
            next = layout.bandEndRow(b);
        }
        EXPECT_EQ(next, shape.height);
    }
}

TEST(PngEncoder, RefusesARoomSmallerThanTheBandMayNeed) {
    const PngLayout layout{16, 16, 3, PngCompression::standard};
    const std::vector<uint8_t> pixels = picture(layout, true);
    std::vector<uint8_t> room(layout.bandCapacity(0) - 1);
    EXPECT_FALSE(encodeBand(layout, 0, pixels.data(), room));
}

} // namespace
} // namespace tintaro::host
