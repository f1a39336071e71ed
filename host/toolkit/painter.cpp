/*
 * Builds the toolkit's bevels, frames, wells and placed text out of plain filled boxes and text
 * calls on the backend. Colours come from one shared theme, so controls and panels match. Light at
 * the top left reads as raised and shadow there as sunken; button swaps the two when pressed, and
 * well borrows the sunken border unless it has the focus.
 */
#include "host/toolkit/painter.h"

#include "core/panel_abi.h"

namespace tintaro::host::toolkit {

const Theme &theme() {
    static const Theme instance;
    return instance;
}

Rgb colorOfCode(int32_t code) {
    switch (code) {
    case colorBackground:
        return theme().background;
    case colorText:
        return theme().text;
    default:
        return theme().shadow;
    }
}

void Painter::outline(Rgb color, Rect b) {
    if (b.width <= 0 || b.height <= 0) return;
    box(color, {b.x, b.y, b.width, 1});
    box(color, {b.x, b.bottom() - 1, b.width, 1});
    box(color, {b.x, b.y, 1, b.height});
    box(color, {b.right() - 1, b.y, 1, b.height});
}

void Painter::border(int32_t style, Rect b) {
    const Theme &t = theme();
    if (style == 1) {
        // Two outlines one pixel apart make the etching; for a 10 by 10 box the shadow spans
        // pixels 0 to 8 and the light 1 to 9, drawn second so it wins where they cross.
        outline(t.shadow, {b.x, b.y, b.width - 1, b.height - 1});
        outline(t.light, {b.x + 1, b.y + 1, b.width - 1, b.height - 1});
        return;
    }
    // A rule still takes two pixel rows, b.y and the one below it.
    if (b.height <= 0) {
        box(t.shadow, {b.x, b.y, b.width, 1});
        box(t.light, {b.x, b.y + 1, b.width, 1});
        return;
    }
    box(t.shadow, {b.x, b.y, b.width, 1});
    box(t.shadow, {b.x, b.y, 1, b.height});
    box(t.light, {b.x, b.bottom() - 1, b.width, 1});
    box(t.light, {b.right() - 1, b.y, 1, b.height});
}

void Painter::textIn(std::string_view s, Rgb color, Rect b, int pad) {
    const TextExtents e = measure(s);
    text(s, color, b.x + pad, b.y + (b.height - e.height) / 2);
}

void Painter::textCentred(std::string_view s, Rgb color, Rect b) {
    const TextExtents e = measure(s);
    text(s, color, b.x + (b.width - e.width) / 2, b.y + (b.height - e.height) / 2);
}

void Painter::button(Rect b, bool pressed, bool ghosted) {
    const Theme &t = theme();
    // A ghosted button that is pressed keeps the plain face, but its bevel still turns sunken.
    box(pressed && !ghosted ? t.accent : t.face, b);
    const Rgb topLeft = pressed ? t.shadow : t.light;
    const Rgb bottomRight = pressed ? t.light : t.shadow;
    box(topLeft, {b.x, b.y, b.width, 1});
    box(topLeft, {b.x, b.y, 1, b.height});
    box(bottomRight, {b.x, b.bottom() - 1, b.width, 1});
    box(bottomRight, {b.right() - 1, b.y, 1, b.height});
}

void Painter::well(Rect b, bool ghosted, bool focused) {
    const Theme &t = theme();
    box(ghosted ? t.background : t.field, b);
    if (focused)
        outline(t.focus, b);
    else
        border(0, b);
}

} // namespace tintaro::host::toolkit
