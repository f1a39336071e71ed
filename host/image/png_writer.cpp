/*
 * Encodes an RGB picture wholly in memory before writeFile is called, so a failed encoding returns
 * an error naming the path and leaves whatever is already there untouched.
 */
#include "host/image/png_writer.h"

#include "host/files/atomic_file.h"

namespace tintaro::host {

Result<std::vector<uint8_t>> encodePng(const Image &image, PngCompression compression) {
    const PngLayout layout{image.width, image.height, 3, compression};
    return encodePng(layout, image.rgb.data());
}

Result<void> writePng(const Image &image, const std::string &path, PngCompression compression,
                      const volatile std::sig_atomic_t *cancelled) {
    const Result<std::vector<uint8_t>> bytes = encodePng(image, compression);
    if (!bytes) return failure("cannot write '" + path + "': " + bytes.error().message);
    return writeFile(path, *bytes, pictureRule(cancelled));
}

} // namespace tintaro::host
