// The toolkit's look: theme colours, the contract's colour codes and border
// styles, and the bevels of buttons and fields, all drawn on a DrawBackend.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/toolkit/draw_backend.h"

namespace tintaro::host::toolkit {

struct Theme {
    Rgb background{200, 200, 204};
    Rgb face{222, 222, 226};  // buttons, tabs
    Rgb field{250, 250, 250}; // editable fields
    Rgb text{24, 24, 28};
    Rgb ghost{150, 150, 156};  // text of ghosted controls
    Rgb light{255, 255, 255};  // bevel highlight
    Rgb shadow{120, 120, 128}; // bevel shadow, rules
    Rgb accent{70, 110, 190};  // pressed toggles, the selected tab, list selection
    Rgb accentText{255, 255, 255};
    Rgb focus{40, 90, 200}; // the field being edited
};

const Theme &theme();

// The contract's colour codes (colorBackground, colorText) as theme
// colours; any other code draws in the shadow colour.
Rgb colorOfCode(int32_t code);

class Painter {
  public:
    explicit Painter(DrawBackend &backend) : backend_(backend) {}
    DrawBackend &backend() { return backend_; }

    void box(Rgb color, Rect box) { backend_.fillBox(color, box); }
    void line(Rgb color, int x1, int y1, int x2, int y2) { backend_.line(color, x1, y1, x2, y2); }
    void text(std::string_view text, Rgb color, int x, int y) { backend_.text(text, color, x, y); }
    TextExtents measure(std::string_view text) { return backend_.measure(text); }

    // Style 0: an etched rule when height is 0, else a sunken outline;
    // style 1: an etched frame. Other styles draw as style 0.
    void border(int32_t style, Rect box);
    // Text centred in box vertically, starting at box.x + pad.
    void textIn(std::string_view text, Rgb color, Rect box, int pad);
    void textCentred(std::string_view text, Rgb color, Rect box);

    // A button face: raised, or sunken and accented when pressed.
    void button(Rect box, bool pressed, bool ghosted);
    // A field's well: sunken, white when enabled.
    void well(Rect box, bool ghosted, bool focused);
    void outline(Rgb color, Rect box);

  private:
    DrawBackend &backend_;
};

} // namespace tintaro::host::toolkit
