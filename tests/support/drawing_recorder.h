// The tests' one drawing recorder: it remembers what it was asked to draw,
// whether the toolkit drew it (as a DrawBackend: colours in RGB) or a fake of
// the panel toolkit took it from the module (the contract's colour codes
// and border styles as given).
//
// Text is measured as a fixed charWidth pixels per byte, lines 12 high.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/toolkit/draw_backend.h"

namespace tintaro::test {

struct DrawOp {
    // rgbBox: a box of the colour r, g, b; box, line and text carry either
    // r, g, b (drawn by the toolkit) or the contract's colour code `color`.
    enum Kind { rgbBox, box, line, border, text, shade } kind;
    int32_t r = 0, g = 0, b = 0, color = 0, style = 0;
    int32_t x = 0, y = 0, width = 0, height = 0, x2 = 0, y2 = 0; // a line runs (x, y)-(x2, y2)
    std::string words;                                           // text
    int32_t opacity = 0;                                         // shade
    friend bool operator==(const DrawOp &, const DrawOp &) = default;
};

class DrawingRecorder final : public host::toolkit::DrawBackend {
  public:
    static constexpr int charWidth = 6;

    // The toolkit's side.
    void fillBox(host::toolkit::Rgb color, host::toolkit::Rect box) override;
    void shade(host::toolkit::Rgb color, host::toolkit::Rect box, uint8_t opacity) override;
    void line(host::toolkit::Rgb color, int x1, int y1, int x2, int y2) override;
    void text(std::string_view text, host::toolkit::Rgb color, int x, int y) override;
    host::toolkit::TextExtents measure(std::string_view text) override;

    // The contract's drawing operations, as the module calls them.
    void rgbBox(int32_t r, int32_t g, int32_t b, int32_t x, int32_t y, int32_t width,
                int32_t height);
    void box(int32_t color, int32_t x, int32_t y, int32_t width, int32_t height);
    void line(int32_t color, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void border(int32_t style, int32_t x, int32_t y, int32_t width, int32_t height);
    void text(const char *words, int32_t color, int32_t x, int32_t y);

    std::vector<DrawOp> ops;
};

} // namespace tintaro::test
