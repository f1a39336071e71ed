#include "host/errors/result.h"

#include <cstdio>

namespace tintaro::host {

std::string escapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            out += code;
        }
    }
    return out;
}

std::string quotedInput(std::string_view text) {
    constexpr std::size_t longest = 40;
    std::string out(1, '\'');
    if (text.size() <= longest) return out.append(text).append(1, '\'');
    std::size_t cut = longest - 3;
    // Never split a UTF-8 sequence: back up to the start of the character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
        --cut;
    return out.append(text.substr(0, cut)).append("...'");
}

std::string describe(const Error &error) {
    std::string line;
    for (const std::string *part : {&error.file, &error.place})
        if (!part->empty()) line.append(*part).append(": ");
    return escapeControls(line.append(error.message));
}

} // namespace tintaro::host
