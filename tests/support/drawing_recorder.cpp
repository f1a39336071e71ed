/*
 * Appends one DrawOp to a shared list for each drawing call, in call order, so a test can compare
 * the list with what it expects. Calls with an Rgb fill r, g and b and leave the colour code at 0;
 * calls with a colour code do the reverse. Measuring text records nothing.
 */
#include "tests/support/drawing_recorder.h"

namespace tintaro::test {

using host::toolkit::Rect;
using host::toolkit::Rgb;

void DrawingRecorder::fillBox(Rgb color, Rect box) {
    // The values are matched to the fields of DrawOp by position, so a field added or moved there
    // changes every list here. This record equals the one rgbBox makes from the same numbers.
    ops.push_back({DrawOp::rgbBox,
                   color.r,
                   color.g,
                   color.b,
                   0,
                   0,
                   box.x,
                   box.y,
                   box.width,
                   box.height,
                   0,
                   0,
                   {},
                   0});
}

void DrawingRecorder::shade(Rgb color, Rect box, uint8_t opacity) {
    ops.push_back({DrawOp::shade,
                   color.r,
                   color.g,
                   color.b,
                   0,
                   0,
                   box.x,
                   box.y,
                   box.width,
                   box.height,
                   0,
                   0,
                   {},
                   opacity});
}

// A line keeps its end in x2 and y2; width and height stay 0.
void DrawingRecorder::line(Rgb color, int x1, int y1, int x2, int y2) {
    ops.push_back({DrawOp::line, color.r, color.g, color.b, 0, 0, x1, y1, 0, 0, x2, y2, {}, 0});
}

void DrawingRecorder::text(std::string_view words, Rgb color, int x, int y) {
    // The words are copied, so the record outlives the caller's text.
    ops.push_back(
        {DrawOp::text, color.r, color.g, color.b, 0, 0, x, y, 0, 0, 0, 0, std::string(words), 0});
}

// Counts bytes, not characters: "abc" is 18 wide, and a two-byte UTF-8 character counts twice.
host::toolkit::TextExtents DrawingRecorder::measure(std::string_view text) {
    return {static_cast<int>(text.size()) * charWidth, 9, 12};
}

void DrawingRecorder::rgbBox(int32_t r, int32_t g, int32_t b, int32_t x, int32_t y, int32_t width,
                             int32_t height) {
    ops.push_back({DrawOp::rgbBox, r, g, b, 0, 0, x, y, width, height, 0, 0, {}, 0});
}

void DrawingRecorder::box(int32_t color, int32_t x, int32_t y, int32_t width, int32_t height) {
    ops.push_back({DrawOp::box, 0, 0, 0, color, 0, x, y, width, height, 0, 0, {}, 0});
}

void DrawingRecorder::line(int32_t color, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    ops.push_back({DrawOp::line, 0, 0, 0, color, 0, x1, y1, 0, 0, x2, y2, {}, 0});
}

void DrawingRecorder::border(int32_t style, int32_t x, int32_t y, int32_t width, int32_t height) {
    ops.push_back({DrawOp::border, 0, 0, 0, 0, style, x, y, width, height, 0, 0, {}, 0});
}

// The words must be a null-terminated string and not null, as a std::string is built from them.
void DrawingRecorder::text(const char *words, int32_t color, int32_t x, int32_t y) {
    ops.push_back({DrawOp::text, 0, 0, 0, color, 0, x, y, 0, 0, 0, 0, words, 0});
}

} // namespace tintaro::test
