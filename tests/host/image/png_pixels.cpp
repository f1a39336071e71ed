// png_pixels IN.png OUT: IN decoded by libpng, "W H\n" and its
// pixels as 8-bit RGBA written to OUT, so that shell tests compare pictures rather than
// the bytes of their files. Exit 1 when IN does not decode to its end.
#include <png.h>

#include <cstdio>
#include <vector>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fputs("usage: png_pixels IN.png OUT\n", stderr);
        return 2;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, argv[1]) == 0) {
        std::fprintf(stderr, "png_pixels: %s: %s\n", argv[1], png.message);
        return 1;
    }
    png.format = PNG_FORMAT_RGBA; // opaque pictures read with alpha 255
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "png_pixels: %s: %s\n", argv[1], png.message);
        return 1;
    }
    std::FILE *out = std::fopen(argv[2], "wb");
    if (out == nullptr) return 1;
    std::fprintf(out, "%u %u\n", png.width, png.height);
    const bool written = std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
