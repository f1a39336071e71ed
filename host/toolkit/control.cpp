#include "host/toolkit/control.h"

#include <algorithm>
#include <cstring>

#include "host/toolkit/panel.h"

namespace tintaro::host::toolkit {

namespace {

constexpr uint32_t handleMagic = 0x544b4354; // "TKCT"

void drawSlot(PanelControl *handle, int32_t mode) {
    if (Control *control = Control::from(handle)) control->panel().drawControl(*control, mode);
}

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
        value->value.integer = tag == tagAreaX   ? area.x
                               : tag == tagAreaY ? area.y
                                                 : control->labelWidth();
        return;
    }
    default:
        return; // tags without a value to read leave the record as it was
    }
}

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
        control->canvasCallback = reinterpret_cast<CanvasDrawCallback>(word);
        break;
    case tagEventCallback:
        control->eventCallback = reinterpret_cast<ControlEventCallback>(word);
        break;
    case tagUserData:
        control->userData = reinterpret_cast<void *>(word);
        return;
    default:
        return;
    }
    control->panel().dirty = true;
}

} // namespace

Control::Control(Panel &panel, std::string type, std::string label)
    : handle_{{drawSlot, getSlot, setSlot}, handleMagic, this}, panel_(panel),
      type_(std::move(type)), label_(std::move(label)) {
    labelWidth_ = label_.empty() ? 0 : panel_.target().measure(label_).width;
}

Control *Control::from(PanelControl *handle) {
    if (handle == nullptr) return nullptr;
    auto *own = static_cast<ControlHandle *>(handle);
    return own->magic == handleMagic ? own->owner : nullptr;
}

Rect Control::area() const {
    const int left = labelInside() ? x : x + labelWidth_;
    return {left, y, areaWidth(), areaHeight()};
}

Rect Control::bounds() const {
    const Rect a = area();
    return {x, y, a.right() - x, a.height};
}

void Control::getValue(ControlValue &value) const { readValue(value); }

void Control::setValue(const ControlValue &value) {
    writeValue(value);
    changed();
}

void Control::readValue(ControlValue &value) const { putInteger(value, 0); }

void Control::paint(Painter &painter) {
    if (hidden()) return;
    if (!labelInside() && !label_.empty()) {
        const Rgb color = ghosted() ? theme().ghost : theme().text;
        painter.textIn(label_, color, {x, y, labelWidth_, std::min(areaHeight(), controlHeight)},
                       0);
    }
    paintArea(painter, ghosted());
}

int Control::itemAt(int px, int py) const {
    for (int i = 0; i < itemCount(); ++i)
        if (itemBox(i).contains(px, py)) return i;
    return -1;
}

void Control::notify() {
    changed();
    if (eventCallback != nullptr) eventCallback(handle(), userData);
}

void Control::changed() { panel_.dirty = true; }

TextExtents Control::measure(std::string_view text) const { return panel_.target().measure(text); }

std::string textOf(const ControlValue &value) {
    if (value.kind != valueKindText || value.value.text.buffer == nullptr) return {};
    const int32_t limit = value.value.text.length;
    if (limit <= 0) return {};
    const char *text = value.value.text.buffer;
    return std::string(text, strnlen(text, static_cast<std::size_t>(limit)));
}

void putText(ControlValue &value, std::string_view text) {
    value.kind = valueKindText;
    char *buffer = value.value.text.buffer;
    const int32_t capacity = value.value.text.length;
    if (buffer == nullptr || capacity <= 0) return;
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(capacity) - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
}

void putInteger(ControlValue &value, long long number) {
    value.kind = valueKindInteger;
    value.value.integer = static_cast<intptr_t>(number);
}

bool flagOf(const ControlValue &value, bool current) {
    const std::optional<long long> number = integerOf(value);
    return number ? *number != 0 : current;
}

std::optional<long long> integerOf(const ControlValue &value) {
    if (value.kind == valueKindInteger) return value.value.integer;
    if (value.kind == valueKindFloat && value.value.real == value.value.real &&
        value.value.real > -1e15 && value.value.real < 1e15)
        return static_cast<long long>(value.value.real); // truncates toward zero
    return std::nullopt;
}

} // namespace tintaro::host::toolkit
