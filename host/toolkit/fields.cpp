// Fields the user types into or drags: MiniSlider, Float, MiniRGB/HSV,
// String and the read-only Info.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "host/toolkit/controls.h"
#include "host/toolkit/panel.h"

namespace tintaro::host::toolkit {

namespace {

constexpr int dragThreshold = 3;

// A whole integer in text (blanks around it allowed), or none.
std::optional<long long> parseInteger(const std::string &text) {
    const std::string_view body = trimmed(text);
    if (body.empty() || body.size() > 30) return std::nullopt;
    const std::string copy(body);
    char *end = nullptr;
    errno = 0;
    const long long value = std::strtoll(copy.c_str(), &end, 10);
    if (errno != 0 || end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

// A whole, finite real number in text, or none.
std::optional<double> parseReal(const std::string &text) {
    const std::string_view body = trimmed(text);
    if (body.empty() || body.size() > 64) return std::nullopt;
    const std::string copy(body);
    char *end = nullptr;
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string integerText(long long value) { return std::to_string(value); }

int clampInt(long long value, int low, int high) {
    return static_cast<int>(std::clamp<long long>(value, low, high));
}

// Drops the last UTF-8 character of text[0, caret).
std::size_t previousCharacter(const std::string &text, std::size_t caret) {
    if (caret == 0) return 0;
    std::size_t at = caret - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

std::size_t nextCharacter(const std::string &text, std::size_t caret) {
    if (caret >= text.size()) return text.size();
    std::size_t at = caret + 1;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}

} // namespace

// --- FieldControl -------------------------------------------------------------

Rect FieldControl::fieldBox(int) const { return area(); }

int FieldControl::partAt(int px, int py) const {
    for (int part = 0; part < fieldCount(); ++part)
        if (fieldBox(part).contains(px, py)) return part;
    return -1;
}

void FieldControl::beginEdit(int part) {
    part = std::clamp(part, 0, fieldCount() - 1);
    while (part < fieldCount() && !typable(part))
        ++part;
    if (part >= fieldCount() || part == editPart_) return; // a click into the text keeps it
    endEdit(true);
    editPart_ = part;
    edit_ = fieldText(part);
    caret_ = edit_.size();
    fresh_ = true;
    changed();
}

void FieldControl::endEdit(bool keep) {
    if (editPart_ < 0) return;
    const int part = editPart_;
    editPart_ = -1;
    changed();
    if (!keep || edit_ == fieldText(part)) return;
    const std::string before = fieldText(part);
    if (storeField(part, edit_) && fieldText(part) != before) notify();
}

bool FieldControl::key(Key key) {
    if (editPart_ < 0) return false;
    switch (key) {
    case Key::enter:
        endEdit(true);
        return true;
    case Key::escape:
        endEdit(false);
        return true;
    case Key::tab:
    case Key::backTab: {
        const int step = key == Key::tab ? 1 : -1;
        int next = editPart_ + step;
        while (next >= 0 && next < fieldCount() && !typable(next))
            next += step;
        endEdit(true);
        if (next < 0 || next >= fieldCount()) return false; // the panel moves on
        beginEdit(next);
        return true;
    }
    case Key::backspace:
        if (fresh_) {
            edit_.clear();
            caret_ = 0;
        } else {
            const std::size_t from = previousCharacter(edit_, caret_);
            edit_.erase(from, caret_ - from);
            caret_ = from;
        }
        break;
    case Key::deleteKey:
        if (fresh_) {
            edit_.clear();
            caret_ = 0;
        } else {
            edit_.erase(caret_, nextCharacter(edit_, caret_) - caret_);
        }
        break;
    case Key::left:
        caret_ = previousCharacter(edit_, caret_);
        break;
    case Key::right:
        caret_ = nextCharacter(edit_, caret_);
        break;
    case Key::home:
        caret_ = 0;
        break;
    case Key::end:
        caret_ = edit_.size();
        break;
    default:
        return true;
    }
    fresh_ = false;
    changed();
    return true;
}

void FieldControl::typeText(std::string_view text) {
    if (editPart_ < 0) return;
    if (fresh_) {
        edit_.clear();
        caret_ = 0;
        fresh_ = false;
    }
    std::string clean;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean += c;
    if (edit_.size() + clean.size() > 1024) return;
    edit_.insert(caret_, clean);
    caret_ += clean.size();
    changed();
}

void FieldControl::press(int px, int py, int) {
    pressPart_ = partAt(px, py);
    pressX_ = px;
    dragged_ = false;
    if (pressPart_ >= 0) pressField(pressPart_, px);
}

void FieldControl::drag(int px, int) {
    if (pressPart_ < 0) return;
    if (!dragged_ && std::abs(px - pressX_) < dragThreshold && typable(pressPart_)) return;
    dragged_ = true;
    if (editPart_ == pressPart_) endEdit(true);
    if (dragField(pressPart_, px - pressX_, px)) notify();
}

void FieldControl::release(int, int) {
    // A click without a drag starts typing into the field.
    if (pressPart_ >= 0 && !dragged_ && typable(pressPart_)) panel().focusOn(this, pressPart_);
    pressPart_ = -1;
}

void FieldControl::paintFields(Painter &painter, bool ghosted) {
    const Rgb ink = ghosted ? theme().ghost : theme().text;
    for (int part = 0; part < fieldCount(); ++part) {
        if (!typable(part)) continue;
        const Rect box = fieldBox(part);
        const bool typing = part == editPart_;
        painter.well(box, ghosted, typing);
        const std::string shown = typing ? edit_ : fieldText(part);
        painter.textIn(shown, ink, box, 3);
        if (typing) {
            const int caretX =
                box.x + 3 + painter.measure(std::string_view(edit_).substr(0, caret_)).width;
            painter.box(fresh_ ? theme().accent : theme().text,
                        {caretX, box.y + 3, 1, box.height - 6});
        }
    }
}

// --- StringControl --------------------------------------------------------------

StringControl::StringControl(Panel &panel, std::string label, int characters)
    : FieldControl(panel, "StringControl", std::move(label)),
      width_(std::max(characters, 1) * measure("0").width + 8) {}

void StringControl::setText(std::string text) {
    text_ = std::move(text);
    changed();
}

bool StringControl::storeField(int, const std::string &text) {
    text_ = text;
    return true;
}

void StringControl::readValue(ControlValue &value) const { putText(value, text_); }

void StringControl::writeValue(const ControlValue &value) {
    if (value.kind == valueKindText) text_ = textOf(value);
}

// --- FloatControl ---------------------------------------------------------------

FloatControl::FloatControl(Panel &panel, std::string label, int width)
    : FieldControl(panel, "FloatControl", std::move(label)), width_(width) {}

void FloatControl::setNumber(double value) {
    if (std::isfinite(value)) value_ = value;
    changed();
}

std::string FloatControl::fieldText(int) const {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value_);
    return text;
}

bool FloatControl::storeField(int, const std::string &text) {
    const std::optional<double> parsed = parseReal(text);
    if (!parsed) return false;
    value_ = *parsed;
    return true;
}

void FloatControl::readValue(ControlValue &value) const {
    value.kind = valueKindFloat;
    value.value.real = value_;
}

void FloatControl::writeValue(const ControlValue &value) {
    if (value.kind == valueKindFloat && std::isfinite(value.value.real))
        value_ = value.value.real;
    else if (value.kind == valueKindInteger)
        value_ = static_cast<double>(value.value.integer);
}

// --- MiniSliderControl ------------------------------------------------------------

MiniSliderControl::MiniSliderControl(Panel &panel, std::string label, int width, int low, int high)
    // A little narrower than asked, so that a button placed at its right
    // end (as the settings panel places its E buttons) does not cover it.
    : FieldControl(panel, "MiniSliderControl", std::move(label)), width_(std::max(width - 10, 48)),
      low_(std::min(low, high)), high_(std::max(low, high)), value_(low_) {}

Rect MiniSliderControl::fieldBox(int part) const {
    const Rect a = area();
    if (part == 0) return {a.x, a.y, numberWidth, a.height};
    return {a.x + numberWidth + 2, a.y, a.width - numberWidth - 2, a.height};
}

std::string MiniSliderControl::fieldText(int) const { return integerText(value_); }

bool MiniSliderControl::storeField(int, const std::string &text) {
    const std::optional<long long> parsed = parseInteger(text);
    if (!parsed) return false;
    value_ = clampInt(*parsed, low_, high_);
    return true;
}

void MiniSliderControl::pressField(int part, int px) {
    dragStart_ = value_;
    if (part == 1) {
        const int before = value_;
        value_ = valueAtTrack(px);
        if (value_ != before) notify();
    }
}

int MiniSliderControl::valueAtTrack(int px) const {
    const Rect track = fieldBox(1);
    const int span = std::max(track.width - 1, 1);
    const long long offset = std::clamp(px - track.x, 0, span);
    return clampInt(low_ + offset * (static_cast<long long>(high_) - low_) / span, low_, high_);
}

bool MiniSliderControl::dragField(int part, int dx, int px) {
    const int before = value_;
    value_ = part == 1 ? valueAtTrack(px)
                       : clampInt(static_cast<long long>(dragStart_) + dx, low_, high_);
    return value_ != before;
}

void MiniSliderControl::paintArea(Painter &painter, bool ghosted) {
    paintFields(painter, ghosted);
    const Rect track = fieldBox(1);
    if (track.width < 6) return;
    const int mid = track.y + track.height / 2;
    painter.border(0, {track.x, mid - 2, track.width, 4});
    const int span = std::max(high_ - low_, 1);
    const int thumbX = track.x + static_cast<int>(static_cast<long long>(value_ - low_) *
                                                  (track.width - 5) / span);
    painter.button({thumbX, track.y + 3, 5, track.height - 6}, false, ghosted);
}

void MiniSliderControl::readValue(ControlValue &value) const { putInteger(value, value_); }

void MiniSliderControl::writeValue(const ControlValue &value) {
    if (const std::optional<long long> number = integerOf(value))
        value_ = clampInt(*number, low_, high_);
}

// --- MiniRGBControl, MiniHSVControl -------------------------------------------------

TripleControl::TripleControl(Panel &panel, std::string type, std::string label)
    : FieldControl(panel, std::move(type), std::move(label)) {}

Rect TripleControl::fieldBox(int part) const {
    const Rect a = area();
    return {a.x + part * (fieldWidth + 2), a.y, fieldWidth, a.height};
}

std::string TripleControl::fieldText(int part) const { return integerText(values_[part]); }

bool TripleControl::storeField(int part, const std::string &text) {
    const std::optional<long long> parsed = parseInteger(text);
    if (!parsed) return false;
    values_[part] = clampInt(*parsed, 0, 255);
    return true;
}

void TripleControl::pressField(int part, int) { dragStart_ = values_[part]; }

bool TripleControl::dragField(int part, int dx, int) {
    const int before = values_[part];
    values_[part] = clampInt(static_cast<long long>(dragStart_) + dx, 0, 255);
    return values_[part] != before;
}

void TripleControl::readValue(ControlValue &value) const {
    value.kind = valueKindInt3;
    for (int i = 0; i < 3; ++i)
        value.value.triple[i] = values_[i];
}

void TripleControl::writeValue(const ControlValue &value) {
    if (value.kind != valueKindInt3) return;
    for (int i = 0; i < 3; ++i)
        values_[i] = clampInt(value.value.triple[i], 0, 255);
}

// --- InfoControl --------------------------------------------------------------------

InfoControl::InfoControl(Panel &panel, std::string label, int characters)
    : Control(panel, "InfoControl", std::move(label)),
      width_(std::max(characters, 1) * measure("0").width) {}

void InfoControl::paintArea(Painter &painter, bool ghosted) {
    painter.textIn(text_, ghosted ? theme().ghost : theme().text, area(), 0);
}

void InfoControl::readValue(ControlValue &value) const { putText(value, text_); }

void InfoControl::writeValue(const ControlValue &value) {
    if (value.kind == valueKindText)
        text_ = textOf(value);
    else if (value.kind == valueKindInteger)
        text_ = integerText(value.value.integer);
}

} // namespace tintaro::host::toolkit
