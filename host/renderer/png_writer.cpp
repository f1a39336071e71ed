/*
 * Writes an RGB image as a PNG through a temporary file beside the target, renamed only once it is
 * complete, so a failed write leaves an existing file at path as it was.
 */
#include <cstdio>
#include <filesystem>
#include <png.h>

#include "host/renderer/image.h"

namespace tintaro::host {

bool writePng(const Image &image, const std::string &path, std::string &error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    const std::string temporary = path + ".part";
    // Rows lie width * 3 bytes apart with no padding between them. A result of 0 means failure,
    // with the reason in png.message.
    if (png_image_write_to_file(&png, temporary.c_str(), 0, image.rgb.data(), image.width * 3,
                                nullptr) == 0) {
        error = "cannot write '" + path + "': " + png.message;
        std::remove(temporary.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        error = "cannot write '" + path + "': " + ec.message();
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace tintaro::host
