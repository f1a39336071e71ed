/*
 * Walks a byte string from the front, one well-formed UTF-8 sequence or one stray byte at a time,
 * either to check it or to copy it with stray bytes made visible.
 */
#include "host/toolkit/utf8.h"

#include "host/errors/result.h"

#include <cstdint>
#include <cstdio>

namespace tintaro::host::toolkit {

namespace {

// The length of the well-formed sequence at text[at], or 0.
std::size_t sequenceAt(std::string_view text, std::size_t at) {
    return utf8SequenceLength(text.substr(at));
}

} // namespace

bool isUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceAt(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string replacedUtf8(std::string_view text) {
    if (isUtf8(text)) return std::string(text); // control characters draw as they are
    std::string out;
    // A stray byte becomes three, so the spare 8 cover four of them before the string must grow.
    out.reserve(text.size() + 8);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceAt(text, at);
        if (length == 0) {
            out += "\xef\xbf\xbd";
            // Skips one byte only, so in C3 41 the 41 still comes out as A.
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

std::string escapedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceAt(text, at);
        // Where plain char is signed, E9 would widen to FFFFFFE9 and be cut to \xFF below.
        const auto c = static_cast<uint8_t>(text[at]);
        if (length == 0 || (length == 1 && (c < 0x20 || c == 0x7f))) {
            // Backslash, x, two digits and the closing null.
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(c));
            out += code;
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

} // namespace tintaro::host::toolkit
