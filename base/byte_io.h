// Little-endian field-by-field reading and writing. Readers are bounded:
// a read past the end fails and leaves the destination untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tintaro::base {

class ByteReader {
  public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool bytes(void *out, std::size_t count);
    bool u8(uint8_t &out) { return bytes(&out, 1); }
    bool i32(int32_t &out);
    bool f64(double &out);

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }
    bool atEnd() const { return position_ == bytes_.size(); }

  private:
    std::span<const uint8_t> bytes_;
    std::size_t position_ = 0;
};

class ByteWriter {
  public:
    void bytes(const void *data, std::size_t count);
    void u8(uint8_t value) { out_.push_back(value); }
    void i32(int32_t value);
    void f64(double value);

    const std::vector<uint8_t> &data() const { return out_; }
    std::vector<uint8_t> take() { return std::move(out_); }

  private:
    std::vector<uint8_t> out_;
};

// Single values to and from 4 or 8 little-endian bytes.
int32_t decodeI32(const uint8_t *bytes);
double decodeF64(const uint8_t *bytes);
void encodeI32(int32_t value, uint8_t *bytes);
void encodeF64(double value, uint8_t *bytes);

} // namespace tintaro::base
