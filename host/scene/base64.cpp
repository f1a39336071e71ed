/*
 * Converts between bytes and base64 text, four digits to three bytes. decodeBase64 drops
 * whitespace, then packs each group of four digits into 24 bits and refuses any text that
 * encodeBase64 would not produce apart from that whitespace. Empty input gives empty output both
 * ways.
 */
#include "host/scene/base64.h"

#include <algorithm>

namespace tintaro::host {
namespace {

int digitValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (!isSpace(c)) digits += c;
    }
    // Whitespace is already gone, so this counts digits and padding only; a text with its padding
    // left off is refused here.
    if (digits.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(digits.size() / 4 * 3);
    for (std::size_t i = 0; i < digits.size(); i += 4) {
        const bool last = i + 4 == digits.size();
        // Only the last group may be padded, with one or two '=' at its end. An '=' anywhere else
        // reaches digitValue, which returns -1, and the text is refused.
        const std::size_t pad =
            last ? (digits[i + 3] == '=') + (digits[i + 2] == '=' && digits[i + 3] == '=') : 0;
        uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const int v = k < 4 - pad ? digitValue(digits[i + k]) : 0;
            if (v < 0) return std::nullopt;
            group = group << 6 | static_cast<uint32_t>(v);
        }
        // Padding must leave the unused low bits zero, so each text has one meaning.
        if ((pad == 1 && (group & 0xff) != 0) || (pad == 2 && (group & 0xffff) != 0))
            return std::nullopt;
        // "TQ==" has the digits 19 and 16, giving the group 0x4d0000 and the single byte 0x4d.
        // "TR==" gives 0x4d1000 and was refused above for its leftover bits.
        out.push_back(static_cast<uint8_t>(group >> 16));
        if (pad < 2) out.push_back(static_cast<uint8_t>(group >> 8));
        if (pad < 1) out.push_back(static_cast<uint8_t>(group));
    }
    return out;
}

std::string encodeBase64(std::span<const uint8_t> bytes) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        uint32_t word = static_cast<uint32_t>(bytes[i]) << 16;
        if (n > 1) word |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (n > 2) word |= bytes[i + 2];
        // n bytes need n + 1 digits, and '=' fills the rest: the single byte 0x4d gives digits 19
        // and 16, then two '=', so "TQ==".
        for (std::size_t d = 0; d < 4; ++d)
            out += d <= n ? digits[(word >> (18 - 6 * d)) & 63] : '=';
    }
    return out;
}

} // namespace tintaro::host
