// Controls that pick one item of a list: tabs, radio buttons and popups.
#include <algorithm>

#include "host/toolkit/control_types.h"
#include "host/toolkit/controls.h"
#include "host/toolkit/panel.h"

namespace tintaro::host::toolkit {

namespace {

constexpr int popupRow = 16;

int clampIndex(long long value, std::size_t count) {
    if (count == 0) return 0;
    return static_cast<int>(std::clamp<long long>(value, 0, static_cast<long long>(count) - 1));
}

// Tabs and radio buttons: items side by side.
class RowChoice : public Control {
  public:
    // Each item is as wide as its text and `extra`.
    RowChoice(Panel &panel, std::string type, std::string label, std::vector<std::string> items,
              int width, int extra)
        : Control(panel, std::move(type), std::move(label)), items_(std::move(items)) {
        int left = 0;
        for (const std::string &item : items_) {
            const int itemWidth = measure(item).width + extra;
            offsets_.push_back({left, itemWidth});
            left += itemWidth;
        }
        width_ = std::max(left, width);
    }

    void press(int px, int py, int) override {
        const int item = itemAt(px, py);
        if (item < 0 || item == value_) return;
        value_ = item;
        notify();
    }
    int itemCount() const override { return static_cast<int>(items_.size()); }
    Rect itemBox(int index) const override {
        const Rect a = area();
        if (index < 0 || index >= itemCount()) return a;
        const auto [left, itemWidth] = offsets_[static_cast<std::size_t>(index)];
        return {a.x + left, a.y, itemWidth, a.height};
    }

  protected:
    int areaWidth() const override { return width_; }
    void readValue(ControlValue &value) const override { putInteger(value, value_); }
    void writeValue(const ControlValue &value) override {
        if (const std::optional<long long> number = integerOf(value))
            value_ = clampIndex(*number, items_.size());
    }

    std::vector<std::string> items_;
    std::vector<std::pair<int, int>> offsets_;
    int width_ = 0;
    int value_ = 0;
};

class TabChoiceControl final : public RowChoice {
  public:
    TabChoiceControl(Panel &panel, std::string label, std::vector<std::string> items, int width)
        : RowChoice(panel, "TabChoiceControl", std::move(label), std::move(items), width, 18) {}

  protected:
    void paintArea(Painter &painter, bool ghosted) override {
        const Theme &t = theme();
        const Rect a = area();
        painter.box(t.shadow, {a.x, a.bottom() - 1, a.width, 1});
        for (int i = 0; i < itemCount(); ++i) {
            const Rect tab = itemBox(i);
            const bool current = i == value_;
            const Rect face{tab.x, tab.y + (current ? 0 : 2), tab.width - 1,
                            tab.height - (current ? 0 : 3)};
            painter.box(current ? t.face : t.background, face);
            painter.box(t.light, {face.x, face.y, 1, face.height});
            painter.box(t.light, {face.x, face.y, face.width, 1});
            painter.box(t.shadow, {face.right() - 1, face.y, 1, face.height});
            if (current && !ghosted) painter.box(t.accent, {face.x + 1, face.y, face.width - 2, 2});
            painter.textCentred(items_[static_cast<std::size_t>(i)], ghosted ? t.ghost : t.text,
                                face);
        }
    }
};

class ChoiceControl final : public RowChoice {
  public:
    static constexpr int mark = 11;
    ChoiceControl(Panel &panel, std::string label, std::vector<std::string> items, int width)
        : RowChoice(panel, "ChoiceControl", std::move(label), std::move(items), width, mark + 14) {}

  protected:
    void paintArea(Painter &painter, bool ghosted) override {
        const Theme &t = theme();
        for (int i = 0; i < itemCount(); ++i) {
            const Rect item = itemBox(i);
            const Rect dot{item.x, item.y + (item.height - mark) / 2, mark, mark};
            painter.well(dot, ghosted, false);
            if (i == value_)
                painter.box(ghosted ? t.ghost : t.accent,
                            {dot.x + 3, dot.y + 3, mark - 6, mark - 6});
            painter.textIn(items_[static_cast<std::size_t>(i)], ghosted ? t.ghost : t.text,
                           {item.x + mark + 4, item.y, item.width, item.height}, 0);
        }
    }
};

} // namespace

// --- PopupControl ---------------------------------------------------------------

PopupControl::PopupControl(Panel &panel, std::string label, std::vector<std::string> items,
                           int width)
    : Control(panel, "PopupControl", std::move(label)), items_(std::move(items)) {
    int widest = 0;
    for (const std::string &item : items_)
        widest = std::max(widest, measure(item).width);
    width_ = width > 0 ? width : widest + 28;
}

void PopupControl::select(int index) {
    value_ = clampIndex(index, items_.size());
    changed();
}

void PopupControl::press(int, int, int) {
    if (items_.empty()) return;
    open_ = true;
    highlight_ = value_;
    changed();
}

bool PopupControl::overlayKey(Key key) {
    changed();
    if (key == Key::up || key == Key::down) {
        highlight_ = clampIndex(highlight_ + (key == Key::up ? -1 : 1), items_.size());
        return true;
    }
    if (key == Key::enter && highlight_ != value_) {
        value_ = highlight_;
        notify();
    }
    return false;
}

Rect PopupControl::overlayBox() const {
    if (!open_) return {};
    return itemBox(-1);
}

Rect PopupControl::itemBox(int index) const {
    // index -1: the whole list.
    const Rect a = area();
    int widest = a.width;
    for (const std::string &item : items_)
        widest = std::max(widest, measure(item).width + 16);
    const int listHeight = static_cast<int>(items_.size()) * popupRow + 2;
    int top = a.bottom();
    if (top + listHeight > panel().surfaceHeight()) top = std::max(0, a.y - listHeight);
    if (index < 0) return {a.x, top, widest, listHeight};
    return {a.x + 1, top + 1 + index * popupRow, widest - 2, popupRow};
}

void PopupControl::paintArea(Painter &painter, bool ghosted) {
    const Theme &t = theme();
    const Rect a = area();
    painter.button(a, false, ghosted);
    const Rgb ink = ghosted ? t.ghost : t.text;
    if (!items_.empty()) painter.textIn(items_[static_cast<std::size_t>(value_)], ink, a, 6);
    // A small down arrow at the right.
    const int ax = a.right() - 14, ay = a.y + a.height / 2 - 2;
    for (int i = 0; i < 4; ++i)
        painter.box(ink, {ax + i, ay + i, 7 - 2 * i, 1});
}

void PopupControl::paintOverlay(Painter &painter) {
    if (!open_) return;
    const Theme &t = theme();
    const Rect list = overlayBox();
    painter.box(t.field, list);
    painter.outline(t.shadow, list);
    for (int i = 0; i < itemCount(); ++i) {
        const Rect row = itemBox(i);
        if (i == highlight_) painter.box(t.accent, row);
        painter.textIn(items_[static_cast<std::size_t>(i)], i == highlight_ ? t.accentText : t.text,
                       row, 5);
    }
}

void PopupControl::pressOverlay(int px, int py) {
    open_ = false;
    changed();
    const int item = itemAt(px, py);
    if (item < 0 || item == value_) return;
    value_ = item;
    notify();
}

void PopupControl::readValue(ControlValue &value) const { putInteger(value, value_); }

void PopupControl::writeValue(const ControlValue &value) {
    if (const std::optional<long long> number = integerOf(value))
        value_ = clampIndex(*number, items_.size());
}

std::unique_ptr<Control> makeRowChoice(Panel &panel, std::string_view type, std::string label,
                                       std::vector<std::string> items, int width) {
    if (type == "TabChoiceControl")
        return std::make_unique<TabChoiceControl>(panel, std::move(label), std::move(items), width);
    return std::make_unique<ChoiceControl>(panel, std::move(label), std::move(items), width);
}

} // namespace tintaro::host::toolkit
