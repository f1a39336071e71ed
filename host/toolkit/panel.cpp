/*
 * Runs one panel: it lays out the controls' area and the button bar, draws everything back to
 * front, and turns mouse, wheel and key input into calls on the controls. Input handlers and
 * changes set dirty rather than draw, and repaintIfNeeded turns that into one full repaint. Raw
 * pointers into controls (focus, capture, open list, hover) carry state from one event to the
 * next, so a control that hides or goes away has to pass through forget first. An open list comes
 * before everything else for presses and keys. Closing does not end anything by itself: close
 * settles the pending edit and leaves closing and result for whoever runs the panel.
 */
#include "host/toolkit/panel.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace tintaro::host::toolkit;

namespace {

constexpr int barButtonWidth = 72, barButtonHeight = 22;

} // namespace

PanelRecord::PanelRecord(std::string title_, PanelServices *services_, PanelOwner *owner_,
                         Modal *modal_)
    : title(std::move(title_)), services(services_), owner(owner_), modal(modal_),
      surface_(200, 100) {
    // The result doubles as the layout key: layoutBar puts 0 and 1 at the right and any other
    // value at the left. The boxes stay empty until layoutBar has run.
    bar.push_back({"OK", 1, {}});
    bar.push_back({"Cancel", 0, {}});
}

PanelRecord::~PanelRecord() = default;

// The pointers go before the controls they point into. No endEdit or closeOverlay is called on the
// way, unlike in forget. The surface is a member held by value, so it shrinks to one pixel instead
// of being freed.
void PanelRecord::empty() {
    alive = false;
    focus_ = captured_ = overlay_ = hovered_ = nullptr;
    controls.clear();
    surface_.resize(1, 1);
}

// With no width set, this is the furthest right edge plus a margin of 8, and at least 160: a
// control ending at 200 gives 208. It is worked out anew on each call, so adding a control widens
// the panel at the next layout.
int PanelRecord::clientWidth() const {
    if (width > 0) return width;
    int right = 160;
    for (const auto &control : controls)
        right = std::max(right, control->bounds().right() + 8);
    return right;
}

int PanelRecord::clientHeight() const {
    if (height > 0) return height;
    int bottom = 40;
    for (const auto &control : controls)
        bottom = std::max(bottom, control->bounds().bottom() + 8);
    return bottom;
}

// The bar can be wider than the controls. Two buttons need 2 * (72 + 8) + 8 = 168, so a panel
// without controls, 160 wide by clientWidth, still gets a surface of 168.
int PanelRecord::surfaceWidth() const {
    const int barWidth = static_cast<int>(bar.size()) * (barButtonWidth + 8) + 8;
    return std::max(clientWidth(), barWidth);
}

TextExtents PanelRecord::measure(std::string_view text) { return target().measure(text); }

std::optional<std::string> PanelRecord::requestFile(std::string_view title,
                                                    const std::string &path) {
    if (owner == nullptr) return std::nullopt;
    return owner->requestFile(*this, title, path);
}

std::optional<Colour> PanelRecord::requestColour(const Colour &start,
                                                 const ColourFollower &follow) {
    if (owner == nullptr) return std::nullopt;
    return owner->requestColour(*this, start, follow);
}

DrawBackend &PanelRecord::target() {
    return redirected_ != nullptr ? *redirected_ : static_cast<DrawBackend &>(surface_);
}

// For a client area of 208 x 100 the buttons' top is 100 + (34 - 22) / 2 = 106. Cancel then takes
// x 128 to 200 and OK x 48 to 120. Hit tests use these boxes too, so this has to run before a
// press is matched against the bar.
void PanelRecord::layoutBar() {
    // OK and Cancel at the right; buttons the toolkit adds at the left.
    const int top = clientHeight() + (barHeight - barButtonHeight) / 2;
    int right = surfaceWidth() - 8;
    int left = 8;
    // Backwards, because places are handed out from the right edge inwards: the buttons then read
    // in bar order, OK before Cancel.
    for (auto it = bar.rbegin(); it != bar.rend(); ++it) {
        if (it->result == 0 || it->result == 1) {
            right -= barButtonWidth;
            it->box = {right, top, barButtonWidth, barButtonHeight};
            right -= 8;
        }
    }
    for (BarButton &button : bar) {
        if (button.result != 0 && button.result != 1) {
            button.box = {left, top, barButtonWidth, barButtonHeight};
            left += barButtonWidth + 8;
        }
    }
}

void PanelRecord::paintBar(Painter &painter) {
    // The client area follows the controls, which a callback of this redraw may have changed.
    layoutBar();
    painter.border(0, {0, clientHeight(), surfaceWidth(), 0});
    for (std::size_t i = 0; i < bar.size(); ++i) {
        // pressedBar_ is -1 when no button is held, which equals no index.
        const bool pressed = static_cast<int>(i) == pressedBar_;
        painter.button(bar[i].box, pressed, false);
        painter.textCentred(bar[i].label, pressed ? theme().accentText : theme().text, bar[i].box);
    }
}

void PanelRecord::repaint() {
    if (painting_) return; // asked for from a callback of this very redraw
    painting_ = true;
    // Cleared before drawing, not after: a change made by a callback during the redraw sets it
    // again and so gets a redraw of its own.
    dirty = false;
    surface_.resize(surfaceWidth(), surfaceHeight());
    Painter painter(target());
    painter.box(theme().background, {0, 0, surfaceWidth(), surfaceHeight()});
    if (drawCallback != nullptr) drawCallback(this);
    // By index: a callback may add controls.
    for (std::size_t i = 0; i < controls.size(); ++i)
        controls[i]->paint(painter);
    paintBar(painter);
    // After the controls and the bar, so that an open list covers both.
    if (overlay_ != nullptr) overlay_->paintOverlay(painter);
    paintTooltip(painter);
    painting_ = false;
}

// Below the control, or above it near the bottom, inside the surface.
void PanelRecord::paintTooltip(Painter &painter) {
    if (hovered_ == nullptr || hovered_->hidden() || overlay_ != nullptr) return;
    const std::string tip = hovered_->tooltip();
    if (tip.empty()) return;
    const TextExtents e = target().measure(tip);
    const Rect a = hovered_->area();
    const int width = std::min(e.width + 8, surfaceWidth()), height = e.height + 6;
    // Moves the tip left when it would cross the right edge: one 60 wide for a control at x 180 on
    // a surface of 208 starts at 148.
    const int x = std::clamp(a.x, 0, std::max(surfaceWidth() - width, 0));
    // Two pixels below the control if the tip fits there. With a surface 134 high, a control from
    // 100 to 120 and a tip 18 high, 120 + 2 + 18 = 140 is too low, so it goes to 100 - 2 - 18 =
    // 80.
    const int y = a.bottom() + 2 + height <= surfaceHeight() ? a.bottom() + 2 : a.y - 2 - height;
    const Rect box{x, std::max(y, 0), width, height};
    painter.box(theme().light, box);
    painter.outline(theme().shadow, box);
    painter.text(tip, theme().text, box.x + 4, box.y + 3);
}

void PanelRecord::repaintIfNeeded() {
    if (dirty) repaint();
}

// Changes a control's visibility as the mode says, then draws it at once inside a redraw or leaves
// it to the next redraw otherwise. An unknown mode changes nothing.
void PanelRecord::drawControl(Control &control, int32_t mode) {
    const Visibility before = control.visibility;
    switch (mode) {
    case drawHide:
        control.visibility = Visibility::hidden;
        break;
    case drawEnabled:
        control.visibility = Visibility::shown;
        break;
    case drawGhosted:
        control.visibility = Visibility::ghosted;
        break;
    case drawRefresh:
        break;
    default:
        return;
    }
    // A ghosted or hidden control may not keep the keys, the mouse or an open list. This drops an
    // edit under way in it.
    if (control.visibility != Visibility::shown) forget(&control);
    if (painting_) {
        Painter painter(target());
        control.paint(painter);
        // The control may already have been painted in its old state during this redraw, and what
        // lay under it is gone, so a visibility change needs another full pass.
        if (control.visibility != before) dirty = true;
    } else {
        dirty = true;
    }
}

// Ends the edit with false, which drops what was being typed, where setFocus ends it with true and
// keeps it. Call it while the control still exists, since endEdit and closeOverlay are called on
// it.
void PanelRecord::forget(Control *control) {
    if (focus_ == control) {
        focus_->endEdit(false);
        focus_ = nullptr;
    }
    if (captured_ == control) captured_ = nullptr;
    if (hovered_ == control) hovered_ = nullptr;
    if (overlay_ == control) {
        overlay_->closeOverlay();
        overlay_ = nullptr;
    }
}

// Settles the edit and the open list while closing is still false, then records the outcome. A
// second call overwrites result, so the last outcome counts.
void PanelRecord::close(int32_t outcome) {
    if (focus_ != nullptr) {
        focus_->endEdit(outcome != 0); // OK keeps a field being typed in
        focus_ = nullptr;
    }
    captured_ = nullptr;
    if (overlay_ != nullptr) overlay_->closeOverlay();
    overlay_ = nullptr;
    pressedBar_ = -1;
    hovered_ = nullptr;
    closing = true;
    result = outcome;
    dirty = true;
}

Control *PanelRecord::controlAt(int px, int py) {
    // Last to first, the reverse of the order repaint paints in, so that of two overlapping
    // controls the one drawn on top is found. Ghosted controls are returned too; the callers test
    // for them.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        Control &control = **it;
        if (!control.hidden() && control.hitBox().contains(px, py)) return &control;
    }
    return nullptr;
}

Control *PanelRecord::find(std::string_view label, int index) {
    const std::string_view wanted = trimmed(label);
    for (const auto &control : controls) {
        // The index goes down only on a matching label, because && stops before it otherwise:
        // index 1 gives the second control with that label, whatever lies between.
        if (trimmed(control->label()) == wanted && index-- == 0) return control.get();
    }
    return nullptr;
}

std::string PanelRecord::labelsText() const {
    std::vector<std::pair<std::string_view, int>> labels;
    for (const auto &control : controls) {
        const std::string_view label = trimmed(control->label());
        // A linear search keeps the labels in panel order. Two controls "Size" and one "Go" give
        // "Size" (2), "Go", "OK", "Cancel".
        auto seen = std::find_if(labels.begin(), labels.end(),
                                 [&](const auto &entry) { return entry.first == label; });
        if (seen == labels.end())
            labels.emplace_back(label, 1);
        else
            ++seen->second;
    }
    std::string text;
    for (const auto &[label, count] : labels) {
        text += (text.empty() ? "\"" : ", \"") + std::string(label) + "\"";
        if (count > 1) text += " (" + std::to_string(count) + ")";
    }
    for (const BarButton &button : bar)
        text += (text.empty() ? "\"" : ", \"") + button.label + "\"";
    return boundedList(std::move(text));
}

std::string tintaro::host::toolkit::boundedList(std::string text) {
    constexpr std::size_t mostShown = 360;
    if (text.size() > mostShown) {
        // The last separator starting at or before position 360, so whole entries stay. A first
        // entry longer than that has no separator before the limit and is cut in its middle.
        const std::size_t cut = text.rfind(", \"", mostShown);
        text.resize(cut == std::string::npos ? mostShown : cut);
        text += ", ...";
    }
    return text;
}

const PanelRecord::BarButton *PanelRecord::findBarButton(std::string_view label) const {
    for (const BarButton &button : bar)
        if (button.label == trimmed(label)) return &button;
    return nullptr;
}

void PanelRecord::setFocus(Control *control, int part) {
    // The focused control only moves to another of its parts; its edit is not ended from here.
    if (focus_ == control && control != nullptr) {
        control->beginEdit(part);
        return;
    }
    if (focus_ != nullptr) focus_->endEdit(true);
    focus_ = control;
    if (focus_ != nullptr) focus_->beginEdit(part);
    dirty = true;
}

void PanelRecord::focusOn(Control &control, int part) { setFocus(&control, part); }

// The panel takes ownership; the returned pointer is good until the control leaves controls.
Control *PanelRecord::place(std::unique_ptr<Control> control, int x, int y,
                            ControlEventCallback callback, void *userData) {
    Control *raw = control.get();
    raw->x = x;
    raw->y = y;
    raw->eventCallback = callback;
    raw->userData = userData;
    controls.push_back(std::move(control));
    return raw;
}

// Rebuilds the order on each call, as visibility may have changed. It wraps round: of three
// controls, going back from the first gives (0 + 3 - 1) % 3 = 2, the last. With nothing focused it
// starts at the first, or at the last when going backwards.
void PanelRecord::focusNext(bool backwards) {
    std::vector<Control *> order;
    for (const auto &control : controls)
        if (control->focusable() && control->visibility == Visibility::shown)
            order.push_back(control.get());
    if (order.empty()) return;
    auto current = std::find(order.begin(), order.end(), focus_);
    std::size_t next = 0;
    if (current != order.end()) {
        const std::size_t at = static_cast<std::size_t>(current - order.begin());
        next = backwards ? (at + order.size() - 1) % order.size() : (at + 1) % order.size();
    } else if (backwards) {
        next = order.size() - 1;
    }
    Control *target = order[next];
    // When the target is the focused control itself, as with a single candidate, focus_ stays and
    // setFocus just begins at the new part.
    if (focus_ != nullptr && focus_ != target) {
        focus_->endEdit(true);
        focus_ = nullptr;
    }
    setFocus(target, backwards ? target->itemCount() - 1 : 0);
}

void PanelRecord::mouseDown(int px, int py, int clicks, Modifiers mods) {
    heard(InputEvent::mouse(InputEvent::Kind::mouseDown, px, py, clicks, mods));
    held_ = mods;
    dirty = true;
    hovered_ = nullptr;
    layoutBar(); // the client area may have changed since the last redraw
    if (overlay_ != nullptr) {
        Control *owner = overlay_;
        // Cleared before the control hears of the press: if its callback hides it or closes the
        // panel, forget and close then find no open list to close a second time. A press outside
        // the list closes it and does nothing more.
        overlay_ = nullptr;
        if (owner->overlayBox().contains(px, py))
            owner->pressOverlay(px, py); // picks an item and tells the module
        else
            owner->closeOverlay();
        return;
    }
    // The focused field keeps its edit here. The release decides: close keeps the text for a
    // result other than 0 and drops it for 0.
    for (std::size_t i = 0; i < bar.size(); ++i) {
        if (bar[i].box.contains(px, py)) {
            pressedBar_ = static_cast<int>(i);
            return;
        }
    }
    Control *control = controlAt(px, py);
    if (focus_ != nullptr && focus_ != control) {
        focus_->endEdit(true);
        focus_ = nullptr;
    }
    if (control == nullptr || control->ghosted()) return;
    // Set before press, so that a callback hiding the control can take the capture away again
    // through forget.
    captured_ = control;
    control->press(px, py, clicks);
    // A control whose press opened a list shows it by a box that is not empty; from now on the
    // list gets presses and keys first.
    const Rect list = control->overlayBox();
    if (list.width > 0 && list.height > 0) overlay_ = control;
}

void PanelRecord::mouseMove(int px, int py, Modifiers mods) {
    heard(InputEvent::mouse(InputEvent::Kind::mouseMove, px, py, 0, mods));
    held_ = mods;
    if (captured_ != nullptr) captured_->drag(px, py);
}

void PanelRecord::mouseUp(int px, int py) {
    heard(InputEvent::mouse(InputEvent::Kind::mouseUp, px, py));
    if (pressedBar_ >= 0) {
        // A copy, because close can run callbacks while it ends the edit. A release outside the
        // button's box cancels the press.
        const BarButton button = bar[static_cast<std::size_t>(pressedBar_)];
        pressedBar_ = -1;
        dirty = true;
        if (button.box.contains(px, py)) close(button.result);
        return;
    }
    if (Control *control = captured_) {
        captured_ = nullptr;
        control->release(px, py);
    }
}

void PanelRecord::wheel(int px, int py, int notches, Modifiers mods) {
    held_ = mods;
    // A list or a drag under way is not disturbed, but the modifiers above are noted all the same.
    if (notches == 0 || overlay_ != nullptr || captured_ != nullptr) return;
    Control *control = controlAt(px, py);
    if (control == nullptr || control->ghosted()) return;
    // Only a turn that reaches a control is logged: the others change nothing to undo.
    heard(InputEvent::turned(px, py, notches, mods));
    control->wheel(px, py, notches);
    dirty = true;
}

void PanelRecord::hover(int px, int py) {
    Control *control = controlAt(px, py);
    // A control without a tooltip counts as none, so moving across such controls causes no redraw.
    if (control != nullptr && control->tooltip().empty()) control = nullptr;
    if (control == hovered_) return;
    hovered_ = control;
    dirty = true;
}

void PanelRecord::key(Key key, Modifiers mods) {
    heard(InputEvent::pressed(key, mods));
    held_ = mods;
    dirty = true;
    if (overlay_ != nullptr) {
        // False means the list is done with the keys, so it closes. The key goes no further either
        // way: Escape on an open list does not cancel the panel.
        if (!overlay_->overlayKey(key)) {
            overlay_->closeOverlay();
            overlay_ = nullptr;
        }
        return;
    }
    // The focused control is asked first; Tab, Enter and Escape act on the panel only when it
    // declines them.
    if (focus_ != nullptr && focus_->key(key)) return;
    switch (key) {
    case Key::tab:
    case Key::backTab:
        return focusNext(key == Key::backTab);
    case Key::enter:
        return close(1);
    case Key::escape:
        return close(0);
    default:
        return;
    }
}

void PanelRecord::typeText(std::string_view text) {
    heard(InputEvent::typed(std::string(text)));
    if (focus_ != nullptr && focus_->editing()) {
        focus_->typeText(text);
        dirty = true;
    }
}

// Reports the outcome to the owner as input and then closes; close alone reports nothing.
void PanelRecord::answer(int32_t outcome) {
    heard(InputEvent::answered(outcome));
    close(outcome);
}
