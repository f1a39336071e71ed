// A DrawBackend that only remembers what it was asked to draw, for tests.
// Text is measured as a fixed 6 pixels per byte, lines 12 high.
#pragma once

#include <string>
#include <vector>

#include "host/toolkit/draw_backend.h"

namespace tintaro::host::toolkit {

struct DrawCommand {
    enum class Op { box, shade, line, text } op;
    Rgb color;
    Rect box;         // box: the box; line: (x1, y1, x2, y2) in x, y, width, height
    std::string text; // text; shade: its opacity as one byte
    friend bool operator==(const DrawCommand &, const DrawCommand &) = default;
};

class RecordingBackend final : public DrawBackend {
  public:
    void fillBox(Rgb color, Rect box) override;
    void shade(Rgb color, Rect box, uint8_t opacity) override;
    void line(Rgb color, int x1, int y1, int x2, int y2) override;
    void text(std::string_view text, Rgb color, int x, int y) override;
    TextExtents measure(std::string_view text) override;

    std::vector<DrawCommand> commands;
};

} // namespace tintaro::host::toolkit
