// PNG encoding in bands: a picture's rows cut into bands of a fixed height
// (set by the width alone), each band filtered and deflated on its own into
// one IDAT chunk, so that any number of processes can encode bands of one
// picture and the file comes out byte for byte as one encoder writes it.
// The technique of parallel gzip: each band is a run of deflate blocks
// ending on a byte boundary (a sync flush) with no history from the band
// before, and the bands' Adler-32 sums are combined at the join.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "host/errors/result.h"

namespace tintaro::host {

// What the user trades: CPU per picture against bytes.
enum class PngCompression { fast, standard, small };
// "fast", "default" or "small"; nullopt for anything else.
std::optional<PngCompression> parsePngCompression(std::string_view text);

struct PngLayout {
    int width = 0;
    int height = 0;
    int channels = 3; // 3: RGB, 4: RGBA, 8 bits each
    PngCompression compression = PngCompression::standard;

    std::size_t rowBytes() const { return static_cast<std::size_t>(width) * channels; }
    // Rows per band: about 32 KiB of filtered data (deflate's window), fewer
    // where that would make less than 64 bands. The width and height alone
    // set it, so that the file does not depend on who encodes the bands.
    int bandRows() const;
    int bands() const;
    int bandFirstRow(int band) const { return band * bandRows(); }
    int bandEndRow(int band) const;
    // The most bytes encodeBand writes for band.
    std::size_t bandCapacity(int band) const;
};

// One band encoded: its whole IDAT chunk (length, type, data, CRC) and the
// Adler-32 of its filtered bytes.
struct PngBand {
    std::size_t size = 0; // bytes of the chunk
    uint32_t adler = 1;
};

// Encodes band of layout, whose rows are rows (rowBytes() apart), into out
// (at least bandCapacity(band) bytes). Band 0 carries the zlib header; the
// last band ends the deflate stream.
Result<PngBand> encodeBand(const PngLayout &layout, int band, const uint8_t *rows,
                           std::span<uint8_t> out);

// The PNG file: signature and header, the bands' chunks in order, the
// combined checksum and the end. chunks[i] holds band i's chunk.
std::vector<uint8_t> joinPng(const PngLayout &layout,
                             std::span<const std::span<const uint8_t>> chunks,
                             std::span<const PngBand> bands);

// The whole picture, every band in turn (pixels: height rows of rowBytes()).
Result<std::vector<uint8_t>> encodePng(const PngLayout &layout, const uint8_t *pixels);

} // namespace tintaro::host
