/*
 * Connects a panel control to the module that holds its handle and to the kind that gives it its
 * behaviour. A module's call enters through one of the handle's three slots, which find the owning
 * Control with from() and then draw, read or set it. Painting, input and value calls go on to the
 * kind held in the variant, while position, label and redraw requests are dealt with here. In the
 * other direction, notify() tells the host first and the module's event callback last. The free
 * functions at the end convert between value records and C++ types.
 */
#include "host/toolkit/control.h"

#include <algorithm>
#include <cstring>

namespace tintaro::host::toolkit {

namespace {

constexpr uint32_t handleMagic = 0x544b4354; // "TKCT"

void drawSlot(PanelControl *handle, int32_t mode) {
    if (Control *control = Control::from(handle)) control->host().drawControl(*control, mode);
}

// Clamps before narrowing, so a wide word cannot wrap: on a 64-bit platform 5000000000 becomes
// 100000. The bound also leaves plenty of room for adding widths to a position in int.
int clampedInt(intptr_t value) {
    return static_cast<int>(std::clamp<intptr_t>(value, -100000, 100000));
}

void getSlot(PanelControl *handle, int32_t tag, ControlValue *value) {
    Control *control = Control::from(handle);
    if (control == nullptr || value == nullptr) return;
    switch (tag) {
    case tagValue:
        return control->getValue(*value);
    case tagAreaX:
    case tagAreaY:
    case tagLabelWidth: {
        const Rect area = control->area();
        value->kind = valueKindInteger;
        // The area starts after the label, so this is not the position that tagX set: with x 10
        // and a label space of 40, tagAreaX reads 50.
        value->value.integer = tag == tagAreaX   ? area.x
                               : tag == tagAreaY ? area.y
                                                 : control->labelSpace();
        return;
    }
    default:
        return; // tags without a value to read leave the record as it was
    }
}

// Changes that break out of the switch request a redraw; user data and unknown tags return before
// that. The request is changed(), not notify(), so storing a position or a callback does not call
// the module back.
void setSlot(PanelControl *handle, int32_t tag, const ControlValue *value) {
    Control *control = Control::from(handle);
    if (control == nullptr || value == nullptr) return;
    const intptr_t word = value->value.integer;
    switch (tag) {
    case tagX:
        control->x = clampedInt(word);
        break;
    case tagY:
        control->y = clampedInt(word);
        break;
    case tagValue:
        control->setValue(*value);
        break;
    case tagDrawCallback:
        // The contract carries callbacks and user data in its integer words.
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        control->canvasCallback = reinterpret_cast<CanvasDrawCallback>(word);
        break;
    case tagEventCallback:
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        control->eventCallback = reinterpret_cast<ControlEventCallback>(word);
        break;
    case tagUserData:
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        control->userData = reinterpret_cast<void *>(word);
        return;
    default:
        return;
    }
    control->changed();
}

} // namespace

// The handle stores this, so a Control must stay at one address for as long as the module holds
// its handle; the deleted copy operations help to keep that. The label is measured once, from the
// member label_, because the parameter has been moved from by then.
Control::Control(ControlHost &host, std::string type, std::string label, ControlKind kind_)
    : kind(std::move(kind_)), handle_{{drawSlot, getSlot, setSlot}, handleMagic, this}, host_(host),
      type_(std::move(type)), label_(std::move(label)) {
    labelWidth_ = label_.empty() ? 0 : host_.measure(label_).width;
}

// The magic number lies behind the three slots, so a non-null handle must point to readable
// storage as large as a ControlHandle, even when the answer turns out to be null.
Control *Control::from(PanelControl *handle) {
    if (handle == nullptr) return nullptr;
    auto *own = static_cast<ControlHandle *>(handle);
    return own->magic == handleMagic ? own->owner : nullptr;
}

// --- what the kind answers --------------------------------------------------------

Rect KindDefaults::hitBox(const Control &c) const { return c.area(); }
Rect KindDefaults::itemBox(const Control &c, int) const { return c.area(); }
void KindDefaults::read(ControlValue &value) const { putInteger(value, 0); }

// The generic lambda is compiled for every kind in the variant, so a new kind must offer each
// member visited in this file. KindDefaults supplies most of them, but not areaWidth or paint,
// without which the build fails.
int Control::areaWidth() const {
    return std::visit([&](const auto &k) { return k.areaWidth(*this); }, kind);
}
int Control::areaHeight() const {
    return std::visit([](const auto &k) { return k.areaHeight(); }, kind);
}
bool Control::labelInside() const {
    return std::visit([](const auto &k) { return k.labelInside; }, kind);
}
Rect Control::hitBox() const {
    return std::visit([&](const auto &k) { return k.hitBox(*this); }, kind);
}

void Control::getValue(ControlValue &value) const {
    std::visit([&](const auto &k) { k.read(value); }, kind);
}
void Control::setValue(const ControlValue &value) {
    std::visit([&](auto &k) { k.write(value); }, kind);
    // A kind's write() receives only the value and has no host to ask, so a file button's path is
    // put into the user's form here, after the write and before the redraw.
    if (auto *button = std::get_if<Button>(&kind);
        button != nullptr && button->does == Button::Does::chooseFile)
        button->path = host_.fileForUser(button->path);
    changed();
}

void Control::paint(Painter &painter) {
    if (hidden()) return;
    if (!labelInside() && !label_.empty()) {
        const Rgb color = ghosted() ? theme().ghost : theme().text;
        // The label keeps to the top line of a tall control: beside a canvas 200 high its box is
        // min(200, 18) = 18 high.
        painter.textIn(label_, color, {x, y, labelWidth_, std::min(areaHeight(), controlHeight)},
                       0);
    }
    std::visit([&](const auto &k) { k.paint(*this, painter, ghosted()); }, kind);
}

void Control::paintOverlay(Painter &painter) {
    std::visit([&](const auto &k) { k.paintOverlay(*this, painter); }, kind);
}
Rect Control::overlayBox() const {
    return std::visit([&](const auto &k) { return k.overlayBox(*this); }, kind);
}
void Control::pressOverlay(int px, int py) {
    std::visit([&](auto &k) { k.pressOverlay(*this, px, py); }, kind);
}
void Control::closeOverlay() {
    std::visit([](auto &k) { k.closeOverlay(); }, kind);
}
bool Control::overlayKey(Key key) {
    return std::visit([&](auto &k) { return k.overlayKey(*this, key); }, kind);
}
bool Control::opensList() const {
    return std::visit([](const auto &k) { return k.opensList(); }, kind);
}

void Control::press(int px, int py, int clicks) {
    std::visit([&](auto &k) { k.press(*this, px, py, clicks); }, kind);
}
void Control::drag(int px, int py) {
    std::visit([&](auto &k) { k.drag(*this, px, py); }, kind);
}
void Control::release(int px, int py) {
    std::visit([&](auto &k) { k.release(*this, px, py); }, kind);
}
void Control::wheel(int px, int py, int notches) {
    std::visit([&](auto &k) { k.wheel(*this, px, py, notches); }, kind);
}

bool Control::focusable() const {
    return std::visit([&](const auto &k) { return k.focusable(*this); }, kind);
}
void Control::beginEdit(int part) {
    std::visit([&](auto &k) { k.beginEdit(*this, part); }, kind);
}
bool Control::editing() const {
    return std::visit([](const auto &k) { return k.editing(); }, kind);
}
void Control::endEdit(bool keep) {
    std::visit([&](auto &k) { k.endEdit(*this, keep); }, kind);
}
bool Control::key(Key key) {
    return std::visit([&](auto &k) { return k.key(*this, key); }, kind);
}
void Control::typeText(std::string_view text) {
    std::visit([&](auto &k) { k.typeText(*this, text); }, kind);
}

int Control::itemCount() const {
    return std::visit([](const auto &k) { return k.itemCount(); }, kind);
}
Rect Control::itemBox(int index) const {
    return std::visit([&](const auto &k) { return k.itemBox(*this, index); }, kind);
}
std::string Control::itemText(int index) const {
    // Kinds with a list of items fetch them with at(), which throws when out of range; this check
    // makes a bad index give an empty text instead.
    if (index < 0 || index >= itemCount()) return {};
    return std::visit([&](const auto &k) { return k.itemText(index); }, kind);
}
std::string Control::tooltip() const {
    return std::visit([&](const auto &k) { return k.tooltip(*this); }, kind);
}

// --- the same for every kind --------------------------------------------------

Rect Control::area() const {
    const int left = x + labelSpace();
    return {left, y, areaWidth(), areaHeight()};
}

Rect Control::bounds() const {
    const Rect a = area();
    // With x 10, a label space of 40 and an area 100 wide, the area runs from 50 to 150 and the
    // bounds are 140 wide.
    return {x, y, a.right() - x, a.height};
}

int Control::itemAt(int px, int py) const {
    // Where boxes overlap, the lowest index wins.
    for (int i = 0; i < itemCount(); ++i)
        if (itemBox(i).contains(px, py)) return i;
    return -1;
}

// The host hears of the change even when no callback is set. The callback runs last, after the
// redraw has been requested.
void Control::notify() {
    changed();
    host_.told();
    if (eventCallback != nullptr) eventCallback(handle(), userData);
}

// The result is a view into text, so the caller must keep those characters alive. Two spaces, "Red
// car" and a tab give first 2, last 8 and a length of 7.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string textOf(const ControlValue &value) {
    if (value.kind != valueKindText || value.value.text.buffer == nullptr) return {};
    const int32_t limit = value.value.text.length;
    // A negative length must stop here, since the cast to size_t below would turn it into a huge
    // limit.
    if (limit <= 0) return {};
    const char *text = value.value.text.buffer;
    // The text ends at the first null byte or at the limit, so a buffer filled to its full length
    // needs no terminator.
    return std::string(text, strnlen(text, static_cast<std::size_t>(limit)));
}

void putText(ControlValue &value, std::string_view text) {
    value.kind = valueKindText;
    char *buffer = value.value.text.buffer;
    const int32_t capacity = value.value.text.length;
    if (buffer == nullptr || capacity <= 0) return;
    // One byte is kept for the terminator: ten characters into a capacity of 8 copy 7 and end at
    // index 7. A capacity of 1 yields an empty string.
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(capacity) - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
}

void putInteger(ControlValue &value, long long number) {
    value.kind = valueKindInteger;
    value.value.integer = static_cast<intptr_t>(number);
}

std::optional<long long> integerOf(const ControlValue &value) {
    if (value.kind == valueKindInteger) return value.value.integer;
    // The self-comparison is false for NaN, and the bounds exclude infinities and keep the cast
    // within long long, outside which it would be undefined. So -2.7 gives -2, while 1e15 itself
    // gives none.
    if (value.kind == valueKindFloat && value.value.real == value.value.real &&
        value.value.real > -1e15 && value.value.real < 1e15)
        return static_cast<long long>(value.value.real); // truncates toward zero
    return std::nullopt;
}

} // namespace tintaro::host::toolkit
