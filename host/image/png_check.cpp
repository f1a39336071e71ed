#include <png.h>

#include <vector>

#include "host/files/input_file.h"
#include "host/image/png_check.h"

namespace tintaro::host {

bool isWholePng(const std::string &path, int width, int height) {
    // An RGB picture's data is at most about its pixels plus zlib's small
    // overhead per block; anything much larger is not one of ours.
    const std::uintmax_t limit = static_cast<std::uintmax_t>(width) * height * 3 * 2 + 65536;
    const Result<std::vector<uint8_t>> bytes = readInputFile(path, limit);
    if (!bytes) return false;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, bytes->data(), bytes->size()) == 0) return false;
    if (png.width != static_cast<png_uint_32>(width) ||
        png.height != static_cast<png_uint_32>(height) || png.format != PNG_FORMAT_RGB) {
        png_image_free(&png);
        return false;
    }
    // Decoding to the end checks every checksum and that the data is all there.
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr) != 0;
}

} // namespace tintaro::host
