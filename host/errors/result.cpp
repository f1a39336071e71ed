/*
 * Makes text from outside fit to print and turns failures into one readable line.
 * utf8SequenceLength tells how many bytes form the next character, and the private escaped walks a
 * text by that length, writing each stray byte as an escape. escapeControls and validUtf8 are the
 * same walk with and without control characters escaped. describe joins the parts of an Error
 * first and escapes the joined line last, so an Error may hold raw text.
 */
#include "host/errors/result.h"

#include <cstdio>

namespace tintaro::host {

std::size_t utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // the second byte's range
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    // The size test comes first, so byte(1) is read only when it exists. The narrowed range does
    // the rest: 0xe0 0x80 is overlong and fails because low is 0xa0, and 0xed 0xa0, the start of
    // U+D800, fails because high is 0x9f.
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((byte(i) & 0xc0) != 0x80) return 0;
    return length;
}

namespace {

void appendCode(std::string &out, unsigned char byte) {
    char code[8];
    std::snprintf(code, sizeof code, "\\x%02x", byte);
    out += code;
}

// text with each byte outside a UTF-8 sequence escaped, and with controls
// escaped too when asked.
std::string escaped(std::string_view text, bool controls) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8SequenceLength(text.substr(at));
        const auto byte = static_cast<unsigned char>(text[at]);
        if (length == 0) {
            appendCode(out, byte);
            // Skips one byte only, since the next may start a valid sequence: 0xe2 0x41 gives \xe2
            // and then A.
            ++at;
            continue;
        }
        // C1 controls (U+0080 to U+009F) too: some terminals obey them.
        const bool control = length == 1 ? byte < 0x20 || byte == 0x7f
                             : length == 2
                                 ? byte == 0xc2 && static_cast<unsigned char>(text[at + 1]) < 0xa0
                                 : false;
        if (!controls || !control) {
            out.append(text.substr(at, length));
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\r') {
            out += "\\r";
        } else {
            for (std::size_t i = 0; i < length; ++i)
                appendCode(out, static_cast<unsigned char>(text[at + i]));
        }
        at += length;
    }
    return out;
}

} // namespace

std::string escapeControls(std::string_view text) { return escaped(text, true); }

std::string validUtf8(std::string_view text) { return escaped(text, false); }

std::string quotedInput(std::string_view text) {
    constexpr std::size_t longest = 40;
    std::string out(1, '\'');
    if (text.size() <= longest) return out.append(text).append(1, '\'');
    // Three bytes are kept back for the dots, so the shortened text is at most 40 bytes, quotes
    // aside.
    std::size_t cut = longest - 3;
    // Never split a UTF-8 sequence: back up to the start of the character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
        --cut;
    return out.append(text.substr(0, cut)).append("...'");
}

Error errorOf(const base::Fault &fault, std::string file) {
    return Error{std::move(file), {}, base::describe(fault)};
}

std::string describe(const Error &error) {
    std::string line;
    for (const std::string *part : {&error.file, &error.place})
        if (!part->empty()) line.append(*part).append(": ");
    return escapeControls(line.append(error.message));
}

} // namespace tintaro::host
