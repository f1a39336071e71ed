// A list of rows to pick from, used by the file requester.
#include <algorithm>

#include "host/toolkit/controls.h"
#include "host/toolkit/panel.h"

namespace tintaro::host::toolkit {

namespace {

constexpr int arrowsWidth = 14;

} // namespace

ListControl::ListControl(Panel &panel, std::string label, int width, int rows)
    : Control(panel, "ListControl", std::move(label)), width_(std::max(width, 40)),
      rows_(std::max(rows, 1)) {}

void ListControl::setItems(std::vector<std::string> items) {
    items_ = std::move(items);
    selected_ = -1;
    top_ = 0;
    activated_ = false;
    changed();
}

void ListControl::scroll(int rows) {
    const int most = std::max(0, itemCount() - rows_);
    top_ = std::clamp(top_ + rows, 0, most);
    changed();
}

Rect ListControl::itemBox(int index) const {
    const Rect a = area();
    if (index < 0 || index >= itemCount()) return a;
    if (index < top_) top_ = index;
    if (index >= top_ + rows_) top_ = index - rows_ + 1;
    return {a.x + 1, a.y + 1 + (index - top_) * rowHeight, a.width - 2 - arrowsWidth, rowHeight};
}

void ListControl::press(int px, int py, int clicks) {
    const Rect a = area();
    activated_ = false;
    if (px >= a.right() - arrowsWidth) {
        // The arrow column: its upper half pages up, its lower half down.
        scroll(py < a.y + a.height / 2 ? -rows_ : rows_);
        return;
    }
    const int row = (py - a.y - 1) / rowHeight;
    const int index = top_ + row;
    if (row < 0 || row >= rows_ || index >= itemCount()) return;
    selected_ = index;
    activated_ = clicks >= 2;
    notify();
}

void ListControl::paintArea(Painter &painter, bool ghosted) {
    const Theme &t = theme();
    const Rect a = area();
    painter.well(a, ghosted, false);
    for (int row = 0; row < rows_ && top_ + row < itemCount(); ++row) {
        const int index = top_ + row;
        const Rect box{a.x + 1, a.y + 1 + row * rowHeight, a.width - 2 - arrowsWidth, rowHeight};
        if (index == selected_) painter.box(t.accent, box);
        painter.textIn(items_[static_cast<std::size_t>(index)],
                       index == selected_ ? t.accentText
                       : ghosted          ? t.ghost
                                          : t.text,
                       box, 4);
    }
    const Rect arrows{a.right() - arrowsWidth - 1, a.y + 1, arrowsWidth, a.height - 2};
    painter.box(t.face, arrows);
    const int cx = arrows.x + arrowsWidth / 2;
    for (int i = 0; i < 4; ++i) {
        painter.box(t.text, {cx - i, arrows.y + 4 + i, 2 * i + 1, 1});
        painter.box(t.text, {cx - i, arrows.bottom() - 5 - i, 2 * i + 1, 1});
    }
}

void ListControl::readValue(ControlValue &value) const { putInteger(value, selected_); }

void ListControl::writeValue(const ControlValue &value) {
    const std::optional<long long> number = integerOf(value);
    if (!number) return;
    selected_ = *number >= 0 && *number < itemCount() ? static_cast<int>(*number) : -1;
}

} // namespace tintaro::host::toolkit
