/*
 * Splits an output name once into the text before and after its frame number, then builds each
 * frame's path by joining strings. "out_%04d.png" gives prefix "out_", width 4 with zeros and
 * suffix ".png", so frame 7 becomes "out_0007.png".
 */
#include "host/cli/output_pattern.h"

namespace tintaro::host {

std::string OutputPattern::path(int frame) const {
    // Without a field the whole name is in prefix, and every frame gets the same path.
    if (!hasField) return prefix;
    const std::string digits = std::to_string(frame);
    std::string padding;
    // Width is a minimum: a longer number is kept whole, and the test also keeps the unsigned
    // subtraction from wrapping.
    if (static_cast<std::size_t>(width) > digits.size())
        padding.assign(static_cast<std::size_t>(width) - digits.size(), zeroPad ? '0' : ' ');
    return prefix + padding + digits + suffix;
}

Result<OutputPattern> parseOutputPattern(std::string_view text) {
    OutputPattern pattern;
    // Literal text goes to prefix until the field is found, then to suffix.
    std::string *out = &pattern.prefix;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *out += text[i];
            continue;
        }
        std::size_t j = i + 1;
        if (j < text.size() && text[j] == '%') {
            *out += '%';
            i = j;
            continue;
        }
        const bool zero = j < text.size() && text[j] == '0';
        if (zero) ++j;
        int width = 0, widthDigits = 0;
        // Stopping after two digits leaves a third one to fail the 'd' test below, so "%123d" is
        // refused.
        while (j < text.size() && text[j] >= '0' && text[j] <= '9' && widthDigits < 2) {
            width = width * 10 + (text[j] - '0');
            ++j, ++widthDigits;
        }
        if (j >= text.size() || text[j] != 'd')
            return failure("output name '" + std::string(text) +
                           "': only %d, %0Nd and %% may follow '%'");
        if (pattern.hasField)
            return failure("output name '" + std::string(text) +
                           "': more than one frame number field");
        pattern.hasField = true;
        pattern.zeroPad = zero;
        pattern.width = width;
        out = &pattern.suffix;
        i = j;
    }
    if (text.empty()) return failure("empty output name");
    return pattern;
}

} // namespace tintaro::host
