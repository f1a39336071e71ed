// PNG strips: the middle row of a wide image, or the middle column of a tall
// one, resampled to the 256 entries; opacity from the alpha channel.
#include <algorithm>
#include <cmath>
#include <png.h>

#include "host/gradient/source.h"

namespace tintaro::host::gradient {

namespace {
constexpr png_uint_32 maxSide = 16384;
// 16777216 pixels, which is 64 MiB at the four bytes a pixel used here.
constexpr std::size_t maxPixels = std::size_t{1} << 24;
} // namespace

Result<Source> readPngStrip(std::span<const uint8_t> bytes, const std::string &file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // This call reads only the header, so the size limits are applied before any memory is set
    // aside for pixels.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return Error{file, "", std::string("not a readable PNG: ") + image.message};
    if (image.width == 0 || image.height == 0 || image.width > maxSide || image.height > maxSide ||
        static_cast<std::size_t>(image.width) * image.height > maxPixels) {
        png_image_free(&image);
        return Error{file, "",
                     "the image is larger than " + std::to_string(maxSide) + " pixels a side or " +
                         std::to_string(maxPixels) + " pixels"};
    }
    // Must be set before PNG_IMAGE_SIZE, which works from the format. libpng then converts
    // whatever the file holds to 8-bit RGBA.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        const std::string message = image.message;
        png_image_free(&image);
        return Error{file, "", "not a readable PNG: " + message};
    }
    const std::size_t w = image.width, h = image.height;
    // A square image counts as wide and is read along its middle row.
    const bool wide = w >= h;
    const std::size_t count = wide ? w : h;
    const auto pixel = [&](std::size_t i) {
        // Integer halves: a strip 16 pixels high is read at row 8.
        const std::size_t x = wide ? i : w / 2, y = wide ? h / 2 : i;
        const uint8_t *p = &pixels[(y * w + x) * 4];
        return Rgba{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
    };
    Source source;
    source.format = "png";
    // The number of pixels along the strip. No linear stops are set, so fitSource always fits a
    // PNG.
    source.stopCount = count;
    for (int e = 0; e < tableSize; ++e) {
        // A single pixel has no neighbour to mix with, and count - 2 below would wrap round.
        if (count == 1) {
            source.samples[e] = pixel(0);
            continue;
        }
        // Spreads the entries so that the first and last fall on the end pixels. With 101 pixels,
        // entry 128 lands at about 50.196: pixel 50 with 0.196 of pixel 51.
        const double x = e / 255.0 * static_cast<double>(count - 1);
        // At the last entry x is count - 1; the cap makes i the pixel before it and f 1, so i + 1
        // stays inside the image.
        const auto i = std::min(static_cast<std::size_t>(x), count - 2);
        const double f = x - static_cast<double>(i);
        const Rgba a = pixel(i), b = pixel(i + 1);
        // A strip of exactly 256 pixels is copied entry by entry, free of rounding in x.
        source.samples[e] = count == tableSize ? pixel(static_cast<std::size_t>(e))
                                               : Rgba{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f,
                                                      a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
    }
    return source;
}

} // namespace tintaro::host::gradient
