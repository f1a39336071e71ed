#include <png.h>

#include <vector>

#include "host/files/atomic_file.h"
#include "host/image/png_writer.h"

namespace tintaro::host {

Result<void> writePng(const Image &image, const std::string &path,
                      const volatile std::sig_atomic_t *cancelled) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    const auto encode = [&](void *memory) {
        return png_image_write_to_memory(&png, memory, &size, 0, image.rgb.data(), image.width * 3,
                                         nullptr) != 0;
    };
    // The first call gives the size the picture needs, the second encodes it.
    if (!encode(nullptr)) return failure("cannot write '" + path + "': " + png.message);
    std::vector<uint8_t> bytes(size);
    if (!encode(bytes.data())) return failure("cannot write '" + path + "': " + png.message);
    bytes.resize(size);
    return writeFile(path, bytes, pictureRule(cancelled));
}

} // namespace tintaro::host
