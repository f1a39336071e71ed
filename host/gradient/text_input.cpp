#include "host/gradient/text_input.h"

#include <charconv>
#include <cmath>

namespace tintaro::host::gradient {

std::string placeOf(std::string_view text, std::size_t offset) {
    std::size_t line = 1, column = 1;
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
    if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool isBinary(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f') return true;
    return false;
}

} // namespace tintaro::host::gradient
