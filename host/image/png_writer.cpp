/*
 * Writes the picture under a temporary name with libpng's simplified API, then renames it into
 * place, so path itself changes only once the PNG is complete.
 */
#include <cstdio>
#include <filesystem>
#include <png.h>

#include "host/image/png_writer.h"

namespace tintaro::host {

Result<void> writePng(const Image &image, const std::string &path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    const std::string temporary = path + ".part";
    // The stride counts packed RGB samples: a row 640 pixels wide takes 1920, with no padding
    // between rows.
    if (png_image_write_to_file(&png, temporary.c_str(), 0, image.rgb.data(), image.width * 3,
                                nullptr) == 0) {
        std::remove(temporary.c_str());
        return failure("cannot write '" + path + "': " + png.message);
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::remove(temporary.c_str());
        return failure("cannot write '" + path + "': " + ec.message());
    }
    return {};
}

} // namespace tintaro::host
