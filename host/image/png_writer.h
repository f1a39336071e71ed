// An 8-bit RGB picture, rows top to bottom.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "host/errors/result.h"
#include "host/image/png_encoder.h"

namespace tintaro::host {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // width * height * 3

    uint8_t *pixel(int x, int y) { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    const uint8_t *pixel(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    }
};

// image as the bytes of a PNG file (host/image/png_encoder.h).
Result<std::vector<uint8_t>> encodePng(const Image &image,
                                       PngCompression compression = PngCompression::standard);

// Writes image as a PNG at path with writeFile (host/files/atomic_file.h), so
// a failed write leaves no partial picture, and by its picture rule: through a
// symbolic link only onto a PNG picture or a name not taken yet. cancelled:
// the flag a cancelling signal sets, which ends a write blocked on a FIFO.
Result<void> writePng(const Image &image, const std::string &path,
                      PngCompression compression = PngCompression::standard,
                      const volatile std::sig_atomic_t *cancelled = nullptr);

} // namespace tintaro::host
