/*
 * Turns raw pixels into a PNG file by filtering and deflating each band of rows on its own, then
 * stitching the results into one zlib stream. choiceOf maps the compression setting to a filter
 * and deflate parameters, and encodeBand applies them to produce a finished IDAT chunk. joinPng
 * needs the chunks in band order, since the first opens the stream and the last closes it. Bands
 * share no state: a chunk depends on the layout and the band's own rows.
 */
#include "host/image/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tintaro::host {
namespace {

// Values 0 to 4 are the filter bytes PNG defines and go into the file as they are; adaptive is no
// such byte and must become one of them before a row is written.
enum Filter : uint8_t { none = 0, sub = 1, up = 2, average = 3, paeth = 4, adaptive = 5 };

// Chosen by bench/png_bench.cpp on rendered frames: CPU per frame against
// bytes per frame (see the bench's header for the figures).
struct Choice {
    int level;
    int strategy;
    Filter filter;
    // The two header bytes read as a big-endian number must divide by 31: 0x7801 is 30721 = 31 *
    // 991, and 0x78DA is 30938 = 31 * 998.
    uint8_t zlibFlags; // the header's second byte: FLEVEL, and FCHECK for 0x78
};
Choice choiceOf(PngCompression compression) {
    switch (compression) {
    case PngCompression::fast:
        return {1, Z_RLE, up, 0x01};
    case PngCompression::small:
        return {9, Z_DEFAULT_STRATEGY, adaptive, 0xDA};
    case PngCompression::standard:
        break;
    }
    return {1, Z_RLE, paeth, 0x01};
}

// Picks whichever of left (a), above (b) and upper left (c) lies nearest a + b - c. For 50, 60, 40
// that sum is 70, the distances are 20, 10 and 30, and b wins. Ties go to a, then b; decoders
// break them the same way, so the order must stay.
uint8_t paethOf(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// One row filtered into out (the filter byte first). above is null for a
// band's first row, which has no row above in the band: it is filtered Sub,
// a filter that reads the row alone.
void filterRow(Filter filter, const uint8_t *row, const uint8_t *above, std::size_t bytes, int bpp,
               uint8_t *out);

// The sum of the filtered bytes read as signed: libpng's measure of which
// filter leaves the least for deflate.
uint64_t cost(const uint8_t *filtered, std::size_t bytes) {
    uint64_t sum = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        sum += static_cast<uint64_t>(std::abs(static_cast<int8_t>(filtered[i])));
    return sum;
}

void filterAdaptive(const uint8_t *row, const uint8_t *above, std::size_t bytes, int bpp,
                    uint8_t *out, std::vector<uint8_t> &trial) {
    trial.resize(bytes + 1);
    uint64_t best = UINT64_MAX;
    for (const Filter filter : {sub, up, average, paeth, none}) {
        filterRow(filter, row, above, bytes, bpp, trial.data());
        const uint64_t c = cost(trial.data() + 1, bytes);
        // Strictly less, so on a tie the filter earlier in the list stays: a row of zeros under
        // zeros costs 0 with each filter and keeps sub.
        if (c < best) {
            best = c;
            std::memcpy(out, trial.data(), bytes + 1);
        }
    }
}

void filterRow(Filter filter, const uint8_t *row, const uint8_t *above, std::size_t bytes, int bpp,
               uint8_t *out) {
    if (above == nullptr) filter = sub;
    out[0] = filter;
    uint8_t *to = out + 1;
    const std::size_t n = static_cast<std::size_t>(bpp);
    switch (filter) {
    case none:
        std::memcpy(to, row, bytes);
        break;
    case sub:
        for (std::size_t i = 0; i < n; ++i)
            to[i] = row[i];
        for (std::size_t i = n; i < bytes; ++i)
            to[i] = static_cast<uint8_t>(row[i] - row[i - n]);
        break;
    case up:
        for (std::size_t i = 0; i < bytes; ++i)
            to[i] = static_cast<uint8_t>(row[i] - above[i]);
        break;
    case average:
        for (std::size_t i = 0; i < n; ++i)
            to[i] = static_cast<uint8_t>(row[i] - (above[i] >> 1));
        // The sum is an int, so it keeps its ninth bit: 200 and 100 average to 150.
        for (std::size_t i = n; i < bytes; ++i)
            to[i] = static_cast<uint8_t>(row[i] - ((row[i - n] + above[i]) >> 1));
        break;
    case adaptive: // chosen by the caller
    case paeth:
        // With left and upper left both zero, paethOf would return the byte above, so it is
        // subtracted directly.
        for (std::size_t i = 0; i < n; ++i)
            to[i] = static_cast<uint8_t>(row[i] - above[i]);
        for (std::size_t i = n; i < bytes; ++i)
            to[i] = static_cast<uint8_t>(row[i] - paethOf(row[i - n], above[i], above[i - n]));
        break;
    }
}

void putBig32(uint8_t *at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

// Twelve bytes surround the data: length, type and CRC, four each. The CRC covers type and data
// but not the length. data must not point into file, as the resize may move its storage.
void appendChunk(std::vector<uint8_t> &file, const char *type, std::span<const uint8_t> data) {
    const std::size_t at = file.size();
    file.resize(at + 12 + data.size());
    uint8_t *chunk = file.data() + at;
    putBig32(chunk, static_cast<uint32_t>(data.size()));
    std::memcpy(chunk + 4, type, 4);
    if (!data.empty()) std::memcpy(chunk + 8, data.data(), data.size());
    const uLong crc = crc32(0, chunk + 4, static_cast<uInt>(4 + data.size()));
    putBig32(chunk + 8 + data.size(), static_cast<uint32_t>(crc));
}

} // namespace

std::optional<PngCompression> parsePngCompression(std::string_view text) {
    if (text == "fast") return PngCompression::fast;
    if (text == "default") return PngCompression::standard;
    if (text == "small") return PngCompression::small;
    return std::nullopt;
}

int PngLayout::bandRows() const {
    const std::size_t filtered = rowBytes() + 1;
    // Each band starts deflate afresh: a band shorter than its 32 KiB window
    // loses some matches (4 % of a 640x480 frame's bytes at 64 bands), and
    // at least 64 bands keep even a small picture's encoding shared out.
    const std::size_t window = (32768 + filtered - 1) / filtered;
    // Rounded up, so the band count can fall below 64: at 640x480 RGB a filtered row is 1921
    // bytes, window is 18 rows, share is 543 / 64 = 8, and the smaller gives 60 bands.
    const std::size_t share = (static_cast<std::size_t>(height) + 63) / 64;
    return static_cast<int>(std::max<std::size_t>(1, std::min(window, share)));
}

// At 640x481 RGB, bands of 8 rows make (481 + 7) / 8 = 61, the last holding one row because
// bandEndRow stops at the height.
int PngLayout::bands() const { return height <= 0 ? 0 : (height + bandRows() - 1) / bandRows(); }

int PngLayout::bandEndRow(int band) const { return std::min(height, (band + 1) * bandRows()); }

std::size_t PngLayout::bandCapacity(int band) const {
    const std::size_t raw =
        (rowBytes() + 1) * static_cast<std::size_t>(bandEndRow(band) - bandFirstRow(band));
    // Deflate's worst case is stored blocks: 5 bytes per block of up to 64 KiB
    // (zlib's are smaller), plus the flush; the chunk adds 12, the header 2.
    return raw + raw / 64 + 64;
}

Result<PngBand> encodeBand(const PngLayout &layout, int band, const uint8_t *rows,
                           std::span<uint8_t> out) {
    const Choice choice = choiceOf(layout.compression);
    const std::size_t rowBytes = layout.rowBytes();
    const int count = layout.bandEndRow(band) - layout.bandFirstRow(band);
    std::vector<uint8_t> filtered((rowBytes + 1) * static_cast<std::size_t>(count));
    std::vector<uint8_t> trial;
    for (int r = 0; r < count; ++r) {
        const uint8_t *row = rows + rowBytes * static_cast<std::size_t>(r);
        const uint8_t *above = r == 0 ? nullptr : row - rowBytes;
        uint8_t *to = filtered.data() + (rowBytes + 1) * static_cast<std::size_t>(r);
        if (choice.filter == adaptive && above != nullptr)
            filterAdaptive(row, above, rowBytes, layout.channels, to, trial);
        else
            filterRow(choice.filter, row, above, rowBytes, layout.channels, to);
    }
    if (out.size() < layout.bandCapacity(band)) return failure("no room for the encoded band");
    const bool first = band == 0, last = band == layout.bands() - 1;
    std::size_t at = 8; // the chunk's length and type come first
    if (first) {
        out[at++] = 0x78; // deflate, 32 KiB window
        out[at++] = choice.zlibFlags;
    }
    z_stream stream{};
    // Negative window bits give raw deflate, without header or trailer, so that the bands' outputs
    // can follow one another inside a single zlib stream.
    if (deflateInit2(&stream, choice.level, Z_DEFLATED, -15, 8, choice.strategy) != Z_OK)
        return failure("cannot start deflate");
    stream.next_in = filtered.data();
    stream.avail_in = static_cast<uInt>(filtered.size());
    stream.next_out = out.data() + at;
    stream.avail_out = static_cast<uInt>(out.size() - at - 4);
    // The sync flush ends on a byte boundary without a final block, so the next band's blocks can
    // follow; only Z_FINISH marks the end of the stream.
    const int flushed = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    // A flush that filled the room may have left output behind.
    const bool whole = last ? flushed == Z_STREAM_END
                            : flushed == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
    at += stream.total_out;
    deflateEnd(&stream);
    if (!whole) return failure("deflate failed");
    const std::size_t data = at - 8;
    putBig32(out.data(), static_cast<uint32_t>(data));
    std::memcpy(out.data() + 4, "IDAT", 4);
    putBig32(out.data() + at,
             static_cast<uint32_t>(crc32(0, out.data() + 4, static_cast<uInt>(4 + data))));
    PngBand result;
    result.size = at + 4;
    // Taken over the filtered bytes before deflate, from Adler-32's starting value 1, as zlib's
    // trailer requires.
    result.adler =
        static_cast<uint32_t>(adler32(1, filtered.data(), static_cast<uInt>(filtered.size())));
    return result;
}

std::vector<uint8_t> joinPng(const PngLayout &layout,
                             std::span<const std::span<const uint8_t>> chunks,
                             std::span<const PngBand> bands) {
    static constexpr uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 25 is IHDR (12 + 13), 16 the checksum's IDAT (12 + 4) and 12 the empty IEND.
    std::size_t total = sizeof signature + 25 + 16 + 12;
    for (const std::span<const uint8_t> chunk : chunks)
        total += chunk.size();
    std::vector<uint8_t> file(sizeof signature);
    file.reserve(total);
    std::memcpy(file.data(), signature, sizeof signature);
    uint8_t header[13] = {};
    putBig32(header, static_cast<uint32_t>(layout.width));
    putBig32(header + 4, static_cast<uint32_t>(layout.height));
    header[8] = 8;                            // bits per channel
    header[9] = layout.channels == 4 ? 6 : 2; // RGBA or RGB
    appendChunk(file, "IHDR", header);        // deflate, adaptive filters, no interlace
    uLong adler = 1;
    for (std::size_t b = 0; b < chunks.size(); ++b) {
        const std::size_t at = file.size();
        file.resize(at + chunks[b].size());
        std::memcpy(file.data() + at, chunks[b].data(), chunks[b].size());
        const int band = static_cast<int>(b);
        const std::size_t raw =
            (layout.rowBytes() + 1) *
            static_cast<std::size_t>(layout.bandEndRow(band) - layout.bandFirstRow(band));
        // Combining needs the uncompressed length of the band being appended, filter bytes
        // included, not its chunk's size.
        adler = b == 0 ? bands[b].adler
                       : adler32_combine(adler, bands[b].adler, static_cast<z_off_t>(raw));
    }
    uint8_t sum[4];
    putBig32(sum, static_cast<uint32_t>(adler));
    // The zlib trailer gets an IDAT of its own; decoders read the data of consecutive IDAT chunks
    // as one stream, so the split does not matter.
    appendChunk(file, "IDAT", sum);
    appendChunk(file, "IEND", {});
    return file;
}

Result<std::vector<uint8_t>> encodePng(const PngLayout &layout, const uint8_t *pixels) {
    const int count = layout.bands();
    std::size_t capacity = 0;
    for (int b = 0; b < count; ++b)
        capacity += layout.bandCapacity(b);
    // Allocated once at full capacity: chunks keeps spans into it, so it must not be resized until
    // joinPng has copied them.
    std::vector<uint8_t> encoded(capacity);
    std::vector<std::span<const uint8_t>> chunks;
    std::vector<PngBand> bands;
    std::size_t at = 0;
    for (int b = 0; b < count; ++b) {
        const uint8_t *rows =
            pixels + layout.rowBytes() * static_cast<std::size_t>(layout.bandFirstRow(b));
        std::span<uint8_t> room(encoded.data() + at, layout.bandCapacity(b));
        Result<PngBand> band = encodeBand(layout, b, rows, room);
        if (!band) return band.error();
        chunks.emplace_back(room.data(), band->size);
        bands.push_back(*band);
        // Steps by the capacity, not the chunk's size; the unused tail of each slot lies outside
        // its span and stays out of the file.
        at += layout.bandCapacity(b);
    }
    return joinPng(layout, chunks, bands);
}

} // namespace tintaro::host
