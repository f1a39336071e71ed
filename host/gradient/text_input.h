// Reading the text formats: places as line and column, and numbers read the
// same way in every locale (a dot is the decimal point).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/errors/result.h"

namespace tintaro::host::gradient {

// "line L, column C" of offset in text, both from 1.
std::string placeOf(std::string_view text, std::size_t offset);

// An Error for file at offset of text.
Error errorAt(const std::string &file, std::string_view text, std::size_t offset,
              std::string message);

// A whole token as a finite decimal number ("1", "-0.5", "1e-3", "+2", ".5").
std::optional<double> parseNumber(std::string_view token);

// Whether text has control bytes other than tab, CR and LF, or a NUL.
bool isBinary(std::string_view text);

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// A line or a field, with its offset.
struct Span {
    std::size_t offset;
    std::string_view text;
};

// The lines of text, a '\r' before the '\n' dropped, each with its offset in text.
std::vector<Span> splitLines(std::string_view text);

// The fields of line between runs of white space or any of the extra separators, each with
// base plus its offset in line.
std::vector<Span> splitFields(std::string_view line, std::size_t base = 0,
                              std::string_view extraSeparators = {});

} // namespace tintaro::host::gradient
