// PNG strips: the middle row of a wide image, or the middle column of a tall
// one, resampled to the 256 entries; opacity from the alpha channel. Samples
// are sRGB-encoded at every bit depth, as viewers show a PNG without a colour
// chunk; a gAMA chunk (without sRGB or iCCP) is honoured. Ancillary chunks are
// skipped unread and libpng's allocations are capped, so a hostile chunk
// length cannot make it allocate.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <png.h>

#include "host/gradient/source.h"

namespace tintaro::host::gradient {

namespace {

constexpr png_uint_32 maxSide = 16384;
constexpr std::size_t maxPixels = std::size_t{1} << 24;
// The most libpng may allocate at once: its rows and chunk buffers, never a chunk's claim.
constexpr png_alloc_size_t maxLibpngAllocation = std::size_t{1} << 20;

struct Reading {
    std::span<const uint8_t> bytes;
    std::size_t next = 0;
    char message[200] = "";
    std::size_t *largest = nullptr;
};

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto *r = static_cast<Reading *>(png_get_io_ptr(png));
    if (length > r->bytes.size() - r->next) png_error(png, "the file ends inside a chunk");
    std::memcpy(out, r->bytes.data() + r->next, length);
    r->next += length;
}

void fail(png_structp png, png_const_charp message) {
    auto *r = static_cast<Reading *>(png_get_error_ptr(png));
    std::snprintf(r->message, sizeof r->message, "%s", message);
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

png_voidp allocate(png_structp png, png_alloc_size_t size) {
    auto *r = static_cast<Reading *>(png_get_mem_ptr(png));
    if (r->largest) *r->largest = std::max(*r->largest, static_cast<std::size_t>(size));
    return size > maxLibpngAllocation ? nullptr : std::malloc(size);
}

void release(png_structp, png_voidp p) { std::free(p); }

// The ancillary chunks read: the ones that say how samples are encoded. Every other is
// skipped unread.
constexpr png_byte colourChunks[] = "gAMA\0sRGB\0iCCP";

struct Decoded {
    std::size_t width = 0, height = 0;
    bool sixteen = false;
    std::vector<uint8_t> rows; // RGBA, 8 or 16 bits (native order) a sample
    double fileGamma = 0;      // from gAMA when neither sRGB nor iCCP is given; else 0
};

// Decodes with libpng's full interface. No C++ object with a destructor lives in this frame
// across libpng's jumps; out is the caller's.
bool decode(Reading &reading, Decoded &out) {
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &reading, fail, ignoreWarning,
                                               &reading, allocate, release);
    if (!png) {
        std::snprintf(reading.message, sizeof reading.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (!info) png_error(png, "out of memory");
    png_set_read_fn(png, &reading, readBytes);
    png_set_user_limits(png, maxSide, maxSide);
    png_set_chunk_malloc_max(png, maxLibpngAllocation);
    png_set_chunk_cache_max(png, 128);
    // A negative count: every chunk but the critical ones and tRNS, known to libpng or not.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, colourChunks, 3);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (static_cast<std::size_t>(w) * h > maxPixels)
        png_error(png, "the image has more pixels than a strip may");
    const int depth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (depth == 16) png_set_swap(png); // little-endian rows; read back byte by byte below
    png_set_add_alpha(png, depth == 16 ? 0xffff : 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out.sixteen = png_get_bit_depth(png, info) == 16;
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes != static_cast<std::size_t>(w) * 4 * (out.sixteen ? 2 : 1))
        png_error(png, "unexpected row layout");
    double gamma = 0;
    int intent = 0;
    if (!png_get_sRGB(png, info, &intent) && !png_get_valid(png, info, PNG_INFO_iCCP))
        png_get_gAMA(png, info, &gamma);
    out.fileGamma = gamma;
    out.width = w;
    out.height = h;
    out.rows.assign(rowBytes * h, 0);
    // Each interlace pass fills in rows read by the earlier ones.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < h; ++y)
            png_read_row(png, &out.rows[rowBytes * y], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

Result<Source> readPngStrip(std::span<const uint8_t> bytes, const std::string &file,
                            std::size_t *largestAllocation) {
    static constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || !std::equal(signature, signature + 8, bytes.begin()))
        return Error{file, "", "not a readable PNG: the PNG signature is missing"};
    Reading reading{bytes, 0, "", largestAllocation};
    Decoded image;
    if (!decode(reading, image)) {
        const std::string message = reading.message;
        if (message.find("exceeds user limits") != std::string::npos ||
            message.find("more pixels") != std::string::npos)
            return Error{file, "",
                         "the image is larger than " + std::to_string(maxSide) +
                             " pixels a side or " + std::to_string(maxPixels) + " pixels"};
        return Error{file, "", "not a readable PNG: " + message};
    }
    const std::size_t w = image.width, h = image.height;
    const bool wide = w >= h;
    const std::size_t count = wide ? w : h;
    // A gAMA of g says the samples are linear light to the power g: re-encoded as sRGB here.
    const auto encoded = [&](double v) {
        if (image.fileGamma <= 0 || std::abs(image.fileGamma - 1 / 2.2) < 1e-3) return v;
        return linearToSrgb(std::pow(v, 1 / image.fileGamma));
    };
    const auto pixel = [&](std::size_t i) {
        const std::size_t x = wide ? i : w / 2, y = wide ? h / 2 : i;
        const std::size_t at = (y * w + x) * 4;
        double v[4];
        for (std::size_t k = 0; k < 4; ++k)
            v[k] = image.sixteen
                       ? (image.rows[2 * (at + k)] | image.rows[2 * (at + k) + 1] << 8) / 65535.0
                       : image.rows[at + k] / 255.0;
        return Rgba{encoded(v[0]), encoded(v[1]), encoded(v[2]), v[3]};
    };
    Source source;
    source.format = "png";
    source.stopCount = count;
    for (int e = 0; e < tableSize; ++e) {
        if (count == 1) {
            source.samples[e] = pixel(0);
            continue;
        }
        const double x = e / 255.0 * static_cast<double>(count - 1);
        const auto i = std::min(static_cast<std::size_t>(x), count - 2);
        const double f = x - static_cast<double>(i);
        const Rgba a = pixel(i), b = pixel(i + 1);
        source.samples[e] = count == tableSize ? pixel(static_cast<std::size_t>(e))
                                               : Rgba{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f,
                                                      a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
    }
    return source;
}

} // namespace tintaro::host::gradient
