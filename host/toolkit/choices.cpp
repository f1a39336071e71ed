// Kinds that pick one item of a list: tabs, radio buttons and popups.
#include <algorithm>

#include "host/toolkit/control.h"

namespace tintaro::host::toolkit {

namespace {

constexpr int popupRow = 16;

// The clamp runs on the wide number before it is narrowed, so a huge value cannot wrap into the
// list. With 3 items, 7 gives 2 and -4 gives 0. An empty list also gives 0, which is then no valid
// index.
int clampIndex(long long value, std::size_t count) {
    if (count == 0) return 0;
    return static_cast<int>(std::clamp<long long>(value, 0, static_cast<long long>(count) - 1));
}

} // namespace

// --- Row: tabs and radio buttons ------------------------------------------------

Row::Row(ControlHost &host, std::vector<std::string> items_, int width_, int extra, int after)
    : items(std::move(items_)) {
    int left = 0;
    // Items are laid end to end, and the last one leaves out the trailing space. Texts 30 and 40
    // wide with extra 20 and after 8 give {0, 50} and {50, 52}, 102 in all.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int itemWidth =
            host.measure(items[i]).width + extra - (i + 1 == items.size() ? after : 0);
        offsets.push_back({left, itemWidth});
        left += itemWidth;
    }
    // The requested width is only a minimum; the row is never narrower than its items.
    width = std::max(left, width_);
}

void Row::press(Control &c, int px, int py, int) {
    const int item = c.itemAt(px, py);
    // Picking the item shown for a kept value makes that item the value.
    if (item < 0 || given.orShown(value) == item) return;
    value = item;
    given = {};
    c.notify();
}

// An index outside the list gives the whole area, which also keeps offsets from being read out of
// range.
Rect Row::itemBox(const Control &c, int index) const {
    const Rect a = c.area();
    if (index < 0 || index >= itemCount()) return a;
    const auto [left, itemWidth] = offsets[static_cast<std::size_t>(index)];
    return {a.x + left, a.y, itemWidth, a.height};
}

void Row::read(ControlValue &record) const { putInteger(record, given.orShown(value)); }

// The shown item is clamped but the number written is kept: 9 written to three items shows item 2,
// and read still returns 9 until the user picks an item.
void Row::write(const ControlValue &record) {
    const std::optional<long long> number = integerOf(record);
    if (!number) return;
    value = clampIndex(*number, items.size());
    given.number = *number == value ? std::nullopt : number;
}

void Tabs::paint(Control &c, Painter &painter, bool ghosted) const {
    const Theme &t = theme();
    const Rect a = c.area();
    // The base line comes first so that the current tab, drawn over it, looks open to what lies
    // below.
    painter.box(t.shadow, {a.x, a.bottom() - 1, a.width, 1});
    for (int i = 0; i < itemCount(); ++i) {
        const Rect tab = itemBox(c, i);
        const bool current = i == value;
        // In a row 20 high the current tab fills all 20, while the others start 2 lower and are 17
        // high, ending just above the base line.
        const Rect face{tab.x, tab.y + (current ? 0 : 2), tab.width - 1,
                        tab.height - (current ? 0 : 3)};
        painter.box(current ? t.face : t.background, face);
        painter.box(t.light, {face.x, face.y, 1, face.height});
        painter.box(t.light, {face.x, face.y, face.width, 1});
        painter.box(t.shadow, {face.right() - 1, face.y, 1, face.height});
        if (current && !ghosted) painter.box(t.accent, {face.x + 1, face.y, face.width - 2, 2});
        painter.textCentred(items[static_cast<std::size_t>(i)], ghosted ? t.ghost : t.text, face);
    }
}

void Radio::paint(Control &c, Painter &painter, bool ghosted) const {
    const Theme &t = theme();
    for (int i = 0; i < itemCount(); ++i) {
        const Rect item = itemBox(c, i);
        const Rect dot{item.x, item.y + (item.height - mark) / 2, mark, mark};
        painter.well(dot, ghosted, false);
        if (i == value)
            painter.box(ghosted ? t.ghost : t.accent, {dot.x + 3, dot.y + 3, mark - 6, mark - 6});
        painter.textIn(items[static_cast<std::size_t>(i)], ghosted ? t.ghost : t.text,
                       {item.x + mark + 4, item.y, item.width, item.height}, 0);
    }
}

// --- Popup ------------------------------------------------------------------------

Popup::Popup(ControlHost &host, std::vector<std::string> items_, int width_)
    : items(std::move(items_)) {
    int widest = 0;
    for (const std::string &item : items)
        widest = std::max(widest, host.measure(item).width);
    // Without a set width, the widest text gets 28 more pixels, for its inset and the arrow.
    width = width_ > 0 ? width_ : widest + 28;
}

// Sets the item without notify, unlike the picks made by mouse or by Enter.
void Popup::select(Control &c, int index) {
    value = clampIndex(index, items.size());
    given = {};
    c.changed();
}

void Popup::press(Control &c, int, int, int) {
    // An empty list does not open, so there is an item to highlight whenever a press opens it.
    if (items.empty()) return;
    open = true;
    highlight = value;
    c.changed();
}

// Up and down move the highlight, stopping at the ends, and return true; other keys return false.
// The value changes only on Enter, so leaving the list with another key drops the highlighted
// choice.
bool Popup::overlayKey(Control &c, Key key) {
    c.changed();
    if (key == Key::up || key == Key::down) {
        highlight = clampIndex(highlight + (key == Key::up ? -1 : 1), items.size());
        return true;
    }
    // The comparison is with the reported value. If 9 was written to three items, item 2 is shown
    // and highlighted, and Enter still commits 2 and notifies.
    if (key == Key::enter && given.orShown(value) != highlight) {
        value = highlight;
        given = {};
        c.notify();
    }
    return false;
}

Rect Popup::overlayBox(const Control &c) const {
    if (!open) return {};
    return itemBox(c, -1);
}

// A negative index gives the whole list, others a row in it. The list opens below the control
// unless it would pass the surface's end. Ten items take 162 pixels: from a bottom of 300 on a
// surface 400 high they would reach 462, so with the control's top at 280 the list starts at 118.
Rect Popup::itemBox(const Control &c, int index) const {
    const Rect a = c.area();
    int widest = a.width;
    for (const std::string &item : items)
        widest = std::max(widest, c.measure(item).width + 16);
    // The 2 leaves a pixel of outline above and below the rows.
    const int listHeight = static_cast<int>(items.size()) * popupRow + 2;
    int top = a.bottom();
    if (top + listHeight > c.host().surfaceHeight()) top = std::max(0, a.y - listHeight);
    if (index < 0) return {a.x, top, widest, listHeight};
    return {a.x + 1, top + 1 + index * popupRow, widest - 2, popupRow};
}

void Popup::paint(Control &c, Painter &painter, bool ghosted) const {
    const Theme &t = theme();
    const Rect a = c.area();
    painter.button(a, false, ghosted);
    const Rgb ink = ghosted ? t.ghost : t.text;
    if (!items.empty()) painter.textIn(items[static_cast<std::size_t>(value)], ink, a, 6);
    // A small down arrow at the right.
    const int ax = a.right() - 14, ay = a.y + a.height / 2 - 2;
    // Rows of 7, 5, 3 and 1 pixels, each moved one to the right, make the arrow.
    for (int i = 0; i < 4; ++i)
        painter.box(ink, {ax + i, ay + i, 7 - 2 * i, 1});
}

void Popup::paintOverlay(const Control &c, Painter &painter) const {
    if (!open) return;
    const Theme &t = theme();
    const Rect list = overlayBox(c);
    painter.box(t.field, list);
    painter.outline(t.shadow, list);
    for (int i = 0; i < itemCount(); ++i) {
        const Rect row = itemBox(c, i);
        if (i == highlight) painter.box(t.accent, row);
        painter.textIn(items[static_cast<std::size_t>(i)], i == highlight ? t.accentText : t.text,
                       row, 5);
    }
}

void Popup::pressOverlay(Control &c, int px, int py) {
    // The list closes wherever the press lands; one that hits no item leaves the value alone.
    open = false;
    c.changed();
    const int item = c.itemAt(px, py);
    // Picking the item shown for a kept value makes that item the value.
    if (item < 0 || given.orShown(value) == item) return;
    value = item;
    given = {};
    c.notify();
}

void Popup::read(ControlValue &record) const { putInteger(record, given.orShown(value)); }

// Handles numbers beyond the list as Row does. The highlight is not touched, so a write while the
// list is open shows in it only after it is opened again.
void Popup::write(const ControlValue &record) {
    const std::optional<long long> number = integerOf(record);
    if (!number) return;
    value = clampIndex(*number, items.size());
    given.number = *number == value ? std::nullopt : number;
}

} // namespace tintaro::host::toolkit
