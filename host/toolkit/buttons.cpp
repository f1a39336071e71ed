// Check boxes, the three buttons (push, toggle, file) and the canvas.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "host/toolkit/control.h"
#include "host/toolkit/utf8.h"

namespace tintaro::host::toolkit {

// --- Check --------------------------------------------------------------------------

Rect Check::hitBox(const Control &c) const { return c.bounds(); }

// The tick flips and any number kept in given is dropped before notify, so the callback reads the
// new state as 0 or 1.
void Check::press(Control &c, int, int, int) {
    value = !value;
    given = {};
    c.notify();
}

void Check::paint(Control &c, Painter &painter, bool ghosted) const {
    const Rect a = c.area();
    const Rect box{a.x, a.y + (a.height - size) / 2, size, size};
    painter.well(box, ghosted, false);
    if (!value) return;
    const Rgb ink = ghosted ? theme().ghost : theme().accent;
    // A tick: down to the lower third, then up to the top right.
    for (int i = 0; i < 3; ++i) {
        // Row offsets of -1, 0 and 1 repeat both strokes, which makes the tick three pixels thick.
        painter.line(ink, box.x + 3, box.y + 6 + i - 1, box.x + 5, box.y + 8 + i - 1);
        painter.line(ink, box.x + 5, box.y + 8 + i - 1, box.x + 10, box.y + 3 + i - 1);
    }
}

void Check::read(ControlValue &record) const { putInteger(record, given.orShown(value ? 1 : 0)); }

// A record without an integer leaves the box as it was. Writing 5 ticks the box and keeps 5 in
// given, so that read can hand back the number written; writing 0 or 1 empties given.
void Check::write(const ControlValue &record) {
    const std::optional<long long> number = integerOf(record);
    if (!number) return;
    value = *number != 0;
    given.number = *number == (value ? 1 : 0) ? std::nullopt : number;
}

// --- Button -------------------------------------------------------------------------

int Button::areaWidth(const Control &c) const { return width > 0 ? width : c.labelWidth() + 16; }

// A press only marks the button as held. The action waits for release, so sliding off before
// letting go cancels it.
void Button::press(Control &c, int, int, int) {
    held = true;
    c.changed();
}

// held follows the pointer in and out of the area, and a redraw is asked for only when it crosses
// the edge.
void Button::drag(Control &c, int px, int py) {
    const bool inside = c.area().contains(px, py);
    if (inside != held) {
        held = inside;
        c.changed();
    }
}

// held is already false when clicked runs, so the button does not stay held through a callback or
// an open file requester.
void Button::release(Control &c, int px, int py) {
    held = false;
    c.changed();
    if (c.area().contains(px, py)) clicked(c);
}

void Button::clicked(Control &c) {
    switch (does) {
    case Does::push:
        return c.notify();
    case Does::toggle:
        on = !on;
        given = {};
        return c.notify();
    case Does::chooseFile: {
        // When no file is chosen, path stays as it was and no callback runs.
        std::optional<std::string> chosen = c.host().requestFile(trimmed(c.label()), path);
        if (!chosen) return;
        // The module opens the file itself: a replay points it at a private
        // copy, and the button shows the user's path again afterwards.
        path = c.host().fileForModule(*chosen);
        c.notify();
        // Converts path rather than chosen, because the callback may have written another path in
        // the meantime.
        path = c.host().fileForUser(path);
        return;
    }
    }
}

std::string Button::tooltip(const Control &) const {
    if (does != Does::chooseFile || path.empty()) return {};
    std::error_code error;
    // This overload reports failure in error instead of throwing, and the path as given is then
    // used. Normalising works on the text alone: "/a/b/../c" becomes "/a/c".
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return escapedUtf8((error ? std::filesystem::path(path) : full).lexically_normal().string());
}

void Button::paint(Control &c, Painter &painter, bool ghosted) const {
    const Rect a = c.area();
    painter.button(a, lit(), ghosted);
    const Rgb ink = ghosted ? theme().ghost : lit() ? theme().accentText : theme().text;
    painter.textCentred(c.label(), ink, a);
}

void Button::read(ControlValue &record) const {
    switch (does) {
    case Does::push:
        return putInteger(record, 0);
    case Does::toggle:
        return putInteger(record, given.orShown(on ? 1 : 0));
    case Does::chooseFile:
        return putText(record, path);
    }
}

// No notify here, so a value written by the module does not set off the control's callback. A push
// button ignores writes, and a file button ignores a record that is not text.
void Button::write(const ControlValue &record) {
    if (does == Does::toggle) {
        const std::optional<long long> number = integerOf(record);
        if (!number) return;
        on = *number != 0;
        given.number = *number == (on ? 1 : 0) ? std::nullopt : number;
    }
    if (does == Does::chooseFile && record.kind == valueKindText) path = textOf(record);
}

// --- Canvas -------------------------------------------------------------------------

Canvas::Canvas(int width_, int height_)
    : width(std::max(width_, 1)), height(std::max(height_, 1)) {}

void Canvas::press(Control &c, int, int, int) { c.notify(); }

void Canvas::paint(Control &c, Painter &painter, bool ghosted) const {
    const Rect a = c.area();
    // The border lies one pixel outside the area, so the callback has the whole area to draw in.
    painter.border(0, {a.x - 1, a.y - 1, a.width + 2, a.height + 2});
    if (c.canvasCallback != nullptr) c.canvasCallback(c.handle());
    // The module draws it the same either way; ghosted, it is veiled.
    if (ghosted) painter.backend().shade(theme().background, a, 160);
}

} // namespace tintaro::host::toolkit
