// What the toolkit draws with: filled boxes, lines and text in plain RGB.
//
// Everything the toolkit shows (its own controls and whatever the module
// draws in its callbacks) goes through one DrawBackend, so the same panel
// renders into a cairo image surface (PNG snapshots, the window) or into a
// recorder that tests read back. Colour codes and border styles of the
// contract are mapped onto these primitives by the Painter (painter.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace tintaro::host::toolkit {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    friend bool operator==(const Rect &, const Rect &) = default;
};

struct TextExtents {
    int width = 0;  // advance, trailing spaces included
    int ascent = 0; // above the baseline
    int height = 0; // ascent + descent: the line's height
};

class DrawBackend {
  public:
    virtual ~DrawBackend() = default;
    // Fills exactly the pixels of box (no antialiasing).
    virtual void fillBox(Rgb color, Rect box) = 0;
    // Mixes color into box, opacity 0..255 (dims what lies there).
    virtual void shade(Rgb color, Rect box, uint8_t opacity) = 0;
    // A one-pixel line through both end points, inclusive.
    virtual void line(Rgb color, int x1, int y1, int x2, int y2) = 0;
    // Text with the top of its line at y.
    virtual void text(std::string_view text, Rgb color, int x, int y) = 0;
    virtual TextExtents measure(std::string_view text) = 0;
};

} // namespace tintaro::host::toolkit
