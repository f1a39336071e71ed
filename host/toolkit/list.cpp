// A list of rows to pick from, used by the file requester.
#include <algorithm>

#include "host/toolkit/control.h"

namespace tintaro::host::toolkit {

namespace {

constexpr int arrowsWidth = 14;

} // namespace

// Small sizes are raised to a width of 40 and one row, so a page step in press is never zero.
List::List(int width_, int rows_) : width(std::max(width_, 40)), rows(std::max(rows_, 1)) {}

// Row numbers belong to the old items, so selection, scroll position and double click are reset
// with them. c.notify() is not called.
void List::setItems(Control &c, std::vector<std::string> items_) {
    items = std::move(items_);
    selected = -1;
    top = 0;
    activated = false;
    c.changed();
}

void List::scroll(Control &c, int by) {
    // top stops where the last page is full: 12 items in 5 rows give at most 7. When all items
    // fit, the max keeps clamp's upper bound at 0.
    const int most = std::max(0, itemCount() - rows);
    top = std::clamp(top + by, 0, most);
    c.changed();
}

// Although const, this scrolls just far enough to show the row: with 5 rows and top at 0, index 7
// sets top to 3. An index outside the items gives the whole area and leaves top alone.
Rect List::itemBox(const Control &c, int index) const {
    const Rect a = c.area();
    if (index < 0 || index >= itemCount()) return a;
    if (index < top) top = index;
    if (index >= top + rows) top = index - rows + 1;
    return {a.x + 1, a.y + 1 + (index - top) * rowHeight, a.width - 2 - arrowsWidth, rowHeight};
}

void List::press(Control &c, int px, int py, int clicks) {
    const Rect a = c.area();
    // Cleared first, so a press on the arrows or below the last item does not leave an earlier
    // double click standing.
    activated = false;
    if (px >= a.right() - arrowsWidth) {
        // The arrow column: its upper half pages up, its lower half down.
        scroll(c, py < a.y + a.height / 2 ? -rows : rows);
        return;
    }
    const int row = (py - a.y - 1) / rowHeight;
    const int index = top + row;
    if (row < 0 || row >= rows || index >= itemCount()) return;
    selected = index;
    activated = clicks >= 2;
    c.notify();
}

void List::paint(Control &c, Painter &painter, bool ghosted) const {
    const Theme &t = theme();
    const Rect a = c.area();
    painter.well(a, ghosted, false);
    for (int row = 0; row < rows && top + row < itemCount(); ++row) {
        const int index = top + row;
        const Rect box{a.x + 1, a.y + 1 + row * rowHeight, a.width - 2 - arrowsWidth, rowHeight};
        if (index == selected) painter.box(t.accent, box);
        painter.textIn(items[static_cast<std::size_t>(index)],
                       index == selected ? t.accentText
                       : ghosted         ? t.ghost
                                         : t.text,
                       box, 4);
    }
    const Rect arrows{a.right() - arrowsWidth - 1, a.y + 1, arrowsWidth, a.height - 2};
    painter.box(t.face, arrows);
    const int cx = arrows.x + arrowsWidth / 2;
    // Strips 1, 3, 5 and 7 pixels wide build both triangles, the upper widening downwards and the
    // lower upwards.
    for (int i = 0; i < 4; ++i) {
        painter.box(t.text, {cx - i, arrows.y + 4 + i, 2 * i + 1, 1});
        painter.box(t.text, {cx - i, arrows.bottom() - 5 - i, 2 * i + 1, 1});
    }
}

void List::read(ControlValue &record) const { putInteger(record, given.orShown(selected)); }

void List::write(const ControlValue &record) {
    const std::optional<long long> number = integerOf(record);
    if (!number) return;
    // With 3 items, 7 selects nothing but stays in given.number, while 2 selects the last row and
    // clears it.
    selected = *number >= 0 && *number < itemCount() ? static_cast<int>(*number) : -1;
    given.number = *number == selected ? std::nullopt : number;
}

} // namespace tintaro::host::toolkit
