/*
 * Converts 32-bit integers and doubles to and from little-endian bytes by shifting, so the layout
 * is the same whatever the host's byte order. The typed reads and writes here go through bytes(),
 * where the reader checks its bound.
 */
#include "base/byte_io.h"

#include <bit>
#include <cstring>

namespace tintaro::base {

int32_t decodeI32(const uint8_t *b) {
    // Widened first: as a promoted int, b[3] << 24 would reach the sign bit from 0x80 up.
    const uint32_t u =
        uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    return static_cast<int32_t>(u);
}

double decodeF64(const uint8_t *b) {
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i)
        u = u << 8 | b[i];
    return std::bit_cast<double>(u);
}

void encodeI32(int32_t value, uint8_t *b) {
    const auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(u >> (8 * i));
}

void encodeF64(double value, uint8_t *b) {
    const auto u = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<uint8_t>(u >> (8 * i));
}

bool ByteReader::bytes(void *out, std::size_t count) {
    // Compared with what is left because position_ + count could wrap for a huge count.
    if (count > remaining()) return false;
    // With count 0 either pointer may be null, which memcpy does not accept.
    if (count != 0) std::memcpy(out, bytes_.data() + position_, count);
    position_ += count;
    return true;
}

bool ByteReader::i32(int32_t &out) {
    uint8_t b[4];
    if (!bytes(b, 4)) return false;
    out = decodeI32(b);
    return true;
}

bool ByteReader::f64(double &out) {
    uint8_t b[8];
    if (!bytes(b, 8)) return false;
    out = decodeF64(b);
    return true;
}

void ByteWriter::bytes(const void *data, std::size_t count) {
    const auto *p = static_cast<const uint8_t *>(data);
    out_.insert(out_.end(), p, p + count);
}

void ByteWriter::i32(int32_t value) {
    uint8_t b[4];
    encodeI32(value, b);
    bytes(b, 4);
}

void ByteWriter::f64(double value) {
    uint8_t b[8];
    encodeF64(value, b);
    bytes(b, 8);
}

} // namespace tintaro::base
