/*
 * Turns raw text into pieces that keep their byte offset, and turns an offset back into a line and
 * column when an error has to be reported. splitLines and splitFields return views into the
 * caller's text, so that text has to outlive the spans. Passing a line's offset as base to
 * splitFields gives field offsets that errorAt can take with the whole text.
 */
#include "host/gradient/text_input.h"

#include <charconv>
#include <cmath>

namespace tintaro::host::gradient {

std::string placeOf(std::string_view text, std::size_t offset) {
    std::size_t line = 1, column = 1;
    // An offset past the end gives the place just after the last byte. Columns count bytes, so a
    // two-byte UTF-8 character moves the column by two.
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n')
            ++line, column = 1;
        else
            ++column;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

Error errorAt(const std::string &file, std::string_view text, std::size_t offset,
              std::string message) {
    return Error{file, placeOf(text, offset), std::move(message)};
}

std::optional<double> parseNumber(std::string_view token) {
    if (!token.empty() && token[0] == '+') token.remove_prefix(1);
    if (token.empty() || token.size() > 64) return std::nullopt;
    // from_chars takes neither "inf" nor hex floats in the general format's way,
    // and is never swayed by the locale.
    for (char c : token)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
            return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // The token must be used up whole: "1-2" passes the character test, but reading stops at the
    // '-' and it is refused. "1e999" fails as out of range.
    if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::vector<Span> splitLines(std::string_view text) {
    std::vector<Span> lines;
    std::size_t start = 0;
    // The <= lets a text that ends in a line break yield a last empty line, and an empty text one
    // empty line: "a\n" gives "a" at 0 and "" at 2.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back({start, line});
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

std::vector<Span> splitFields(std::string_view line, std::size_t base,
                              std::string_view extraSeparators) {
    const auto separator = [&](char c) {
        return isSpace(c) || extraSeparators.find(c) != std::string_view::npos;
    };
    std::vector<Span> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && separator(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !separator(line[i]))
            ++i;
        if (i > start) out.push_back({base + start, line.substr(start, i - start)});
    }
    return out;
}

bool isBinary(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f') return true;
    return false;
}

} // namespace tintaro::host::gradient
