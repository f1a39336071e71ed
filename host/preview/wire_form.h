// The preview's wire form, between the panel and its worker and in the
// event log: fields are unsigned 32-bit little-endian (base's signed ones,
// bit for bit) or single bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/byte_io.h"

namespace tintaro::host::preview::wire {

inline void put32(base::ByteWriter &out, uint32_t value) { out.i32(static_cast<int32_t>(value)); }

// The next field of in; false, value untouched, when it is not all there.
inline bool take32(base::ByteReader &in, uint32_t &value) {
    int32_t got = 0;
    if (!in.i32(got)) return false;
    value = static_cast<uint32_t>(got);
    return true;
}

// The next field of in, 0 with ok cleared when it is not all there.
inline uint32_t get32(base::ByteReader &in, bool &ok) {
    uint32_t value = 0;
    if (!take32(in, value)) ok = false;
    return value;
}

// The field at `at` of bytes, which the caller has checked is there.
inline uint32_t get32(std::span<const uint8_t> bytes, std::size_t at) {
    return static_cast<uint32_t>(base::decodeI32(bytes.data() + at));
}

} // namespace tintaro::host::preview::wire
