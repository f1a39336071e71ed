// Kinds made of fields the user types into or drags (Slider, Float, Triple,
// Text, with the typing they share), and the read-only Info.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "host/toolkit/control.h"

namespace tintaro::host::toolkit {

namespace {

// In pixels: a pointer that strays 2 from the press still clicks, one that strays 3 drags.
constexpr int dragThreshold = 3;

// A whole integer in text (blanks around it allowed), or none.
std::optional<long long> parseInteger(const std::string &text) {
    // strtoll needs a terminated string, hence the copy. "12a" is refused because parsing stops
    // before the end, and a number beyond 64 bits because errno is set. Smaller ones pass, and the
    // callers clamp them to their own range.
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
    // An overflowing text such as "1e999" parses as infinity and is refused by the isfinite test,
    // as are "inf" and "nan" when typed.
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

// Takes a long long so that a sum or a typed number is clamped before it is narrowed to int.
int clampInt(long long value, int low, int high) {
    return static_cast<int>(std::clamp<long long>(value, low, high));
}

// Drops the last UTF-8 character of text[0, caret).
std::size_t previousCharacter(const std::string &text, std::size_t caret) {
    // Nothing is erased here: the result is the byte index at which the character before caret
    // starts. UTF-8 continuation bytes have 10 as their top bits, so the loop steps back over
    // them: in "aé", three bytes long, caret 3 gives 1.
    if (caret == 0) return 0;
    std::size_t at = caret - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

// The byte index just after the character at caret: in "aé", 1 gives 3. At the end it stays there.
std::size_t nextCharacter(const std::string &text, std::size_t caret) {
    if (caret >= text.size()) return text.size();
    std::size_t at = caret + 1;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}

} // namespace

// --- Typed: the typing every field kind shares ----------------------------------

template <typename Self> Rect Typed<Self>::fieldBox(const Control &c, int) const {
    return c.area();
}

// Also finds parts that cannot be typed into, such as a slider's track. Gaps between the parts
// give -1.
template <typename Self> int Typed<Self>::partAt(const Control &c, int px, int py) const {
    for (int part = 0; part < self().fieldCount(); ++part)
        if (self().fieldBox(c, part).contains(px, py)) return part;
    return -1;
}

template <typename Self> bool Typed<Self>::focusable(const Control &c) const {
    return c.visibility == Visibility::shown;
}

// Opens part for typing, or the next typable part after it. An edit already open elsewhere is
// stored first, which has to happen before edit is overwritten, since endEdit reads the text from
// there.
template <typename Self> void Typed<Self>::beginEdit(Control &c, int part) {
    const int count = self().fieldCount();
    part = std::clamp(part, 0, count - 1);
    while (part < count && !self().typable(part))
        ++part;
    if (part >= count || part == editPart) return; // a click into the text keeps it
    endEdit(c, true);
    editPart = part;
    edit = self().fieldText(part);
    caret = edit.size();
    // While fresh is set, the first typed text, Backspace or Delete replaces the whole content
    // instead of working at the caret.
    fresh = true;
    c.changed();
}

// Closes the open edit and, with keep, stores its text. The module hears of it only if some field
// then reads differently: 300 typed over 255 in a colour field is clamped to 255 and passes
// silently.
template <typename Self> void Typed<Self>::endEdit(Control &c, bool keep) {
    if (editPart < 0) return;
    const int part = editPart;
    // Cleared before anything is stored or notified, so code called from here finds no edit open.
    editPart = -1;
    c.changed();
    // Unchanged text must not be stored: a Float of 0.12345678 shows as 0.123457, and merely
    // passing through the field would cut the value down to that.
    if (!keep || edit == self().fieldText(part)) return;
    // Every field, since a text may set more than its own (a colour's hex).
    std::vector<std::string> before;
    before.reserve(static_cast<std::size_t>(self().fieldCount()));
    for (int i = 0; i < self().fieldCount(); ++i)
        before.push_back(self().fieldText(i));
    // Refused text is dropped, and the field shows its old value again.
    if (!self().storeField(part, edit)) return;
    for (int i = 0; i < self().fieldCount(); ++i)
        if (self().fieldText(i) != before[static_cast<std::size_t>(i)]) return c.notify();
}

// The open edit is stored first so that the step counts from what was typed: 20 typed over 5, then
// Up, gives 21. It is then opened again with the new text. Such a step can notify twice, once for
// the typed number and once for the step.
template <typename Self> void Typed<Self>::step(Control &c, int part, int by) {
    const int editing = editPart;
    if (editing >= 0) endEdit(c, true);
    if (self().stepField(part, by)) c.notify();
    if (editing >= 0) beginEdit(c, editing);
}

template <typename Self> void Typed<Self>::wheel(Control &c, int px, int py, int notches) {
    if constexpr (Self::steps) {
        const int part = partAt(c, px, py);
        // No stepping while a part is pressed, since a drag computes its number from where the
        // press began.
        if (part < 0 || pressPart >= 0) return;
        step(c, part, notches * (c.host().modifiers().shift ? 10 : 1));
    }
}

// False hands the key back to the caller: when no edit is open, or when Tab runs past the last or
// first typable field.
template <typename Self> bool Typed<Self>::key(Control &c, Key key) {
    if (editPart < 0) return false;
    switch (key) {
    case Key::up:
    case Key::down:
        // Left and Right move the caret; Up and Down step the number.
        if constexpr (Self::steps)
            step(c, editPart, (key == Key::up ? 1 : -1) * (c.host().modifiers().shift ? 10 : 1));
        return true;
    case Key::enter:
        endEdit(c, true);
        return true;
    case Key::escape:
        endEdit(c, false);
        return true;
    case Key::tab:
    case Key::backTab: {
        // The next field is worked out before endEdit, which resets editPart.
        const int step = key == Key::tab ? 1 : -1;
        const int count = self().fieldCount();
        int next = editPart + step;
        while (next >= 0 && next < count && !self().typable(next))
            next += step;
        endEdit(c, true);
        if (next < 0 || next >= count) return false; // the panel moves on
        beginEdit(c, next);
        return true;
    }
    case Key::backspace:
        // A fresh edit counts as wholly selected, so Backspace empties it.
        if (fresh) {
            edit.clear();
            caret = 0;
        } else {
            const std::size_t from = previousCharacter(edit, caret);
            edit.erase(from, caret - from);
            caret = from;
        }
        break;
    case Key::deleteKey:
        if (fresh) {
            edit.clear();
            caret = 0;
        } else {
            edit.erase(caret, nextCharacter(edit, caret) - caret);
        }
        break;
    case Key::left:
        caret = previousCharacter(edit, caret);
        break;
    case Key::right:
        caret = nextCharacter(edit, caret);
        break;
    case Key::home:
        caret = 0;
        break;
    case Key::end:
        caret = edit.size();
        break;
    case Key::selectAll:
        // The state an edit begins in: the next key replaces the whole text.
        caret = edit.size();
        fresh = true;
        c.changed();
        return true;
    default:
        return true;
    }
    // Reached by the keys that edit the text or move the caret. Even a bare caret move ends the
    // fresh state, so typing afterwards inserts instead of replacing.
    fresh = false;
    c.changed();
    self().typing(c, editPart, edit);
    return true;
}

template <typename Self> void Typed<Self>::typeText(Control &c, std::string_view text) {
    if (editPart < 0) return;
    if (fresh) {
        edit.clear();
        caret = 0;
        fresh = false;
    }
    std::string clean;
    // Control characters, such as the line break in a pasted text, are dropped. The unsigned cast
    // keeps the bytes of UTF-8 characters, which would be negative where char is signed.
    for (char ch : text)
        if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f) clean += ch;
    // Input that would pass 1024 bytes is turned away whole; cutting it could split a UTF-8
    // character.
    if (edit.size() + clean.size() > 1024) return;
    edit.insert(caret, clean);
    caret += clean.size();
    c.changed();
    self().typing(c, editPart, edit);
}

// Starts the gesture that drag and release carry on. Both do nothing when pressPart is -1, that
// is, when the press fell between the parts.
template <typename Self> void Typed<Self>::press(Control &c, int px, int py, int clicks) {
    pressPart = partAt(c, px, py);
    pressX = px;
    dragged = wandered = false;
    pressClicks = clicks;
    if (pressPart >= 0) self().pressField(c, pressPart, px);
}

template <typename Self> void Typed<Self>::drag(Control &c, int px, int) {
    if (pressPart < 0) return;
    // Sticky: once the pointer has strayed far enough, coming back to the start does not turn the
    // drag into a click again.
    wandered = wandered || std::abs(px - pressX) >= dragThreshold;
    // Only typable parts wait for the threshold, because a click on them means typing. Others,
    // such as a slider's track, follow from the first move.
    if (!dragged && !wandered && self().typable(pressPart)) return;
    dragged = true;
    // An open edit is painted in place of the value and would hide what the drag does. It is
    // stored first, as in step().
    if (editPart == pressPart) endEdit(c, true);
    if (self().dragField(c, pressPart, px - pressX, px)) c.notify();
}

template <typename Self> void Typed<Self>::release(Control &c, int, int) {
    // Cleared at once, so anything called below sees the press as over.
    const int part = std::exchange(pressPart, -1);
    // A hand's jitter on a part that drags at once is still a click.
    if (part < 0 || wandered) return;
    // The kind may claim the click for itself, as Triple does to open the colour dialog.
    if (self().clickField(c, part, pressClicks)) return;
    // A click without a drag starts typing into the field.
    if (self().typable(part)) c.host().focusOn(c, part);
}

template <typename Self>
void Typed<Self>::paintFields(const Control &c, Painter &painter, bool ghosted) const {
    const Rgb ink = ghosted ? theme().ghost : theme().text;
    for (int part = 0; part < self().fieldCount(); ++part) {
        // Parts without text are left to the kind's own paint: the slider's track, the colour
        // swatch.
        if (!self().typable(part)) continue;
        const Rect box = self().fieldBox(c, part);
        const bool typing = part == editPart;
        painter.well(box, ghosted, typing);
        const std::string shown = typing ? edit : self().fieldText(part);
        painter.textIn(shown, ink, box, 3);
        if (typing) {
            // The 3 matches the inset given to textIn above; with different numbers the caret
            // would stand beside its character.
            const int caretX =
                box.x + 3 + painter.measure(std::string_view(edit).substr(0, caret)).width;
            painter.box(fresh ? theme().accent : theme().text,
                        {caretX, box.y + 3, 1, box.height - 6});
        }
    }
}

// The members of Typed are defined in this source file, so each kind built on it needs a line
// here, or its users fail to link.
template struct Typed<Slider>;
template struct Typed<Float>;
template struct Typed<Triple>;
template struct Typed<Text>;

// --- DragHold: how far a drag of a number moves it -----------------------------

void DragHold::follow(const Control &c, int px, int now) {
    // When Shift changes during a drag, the hold starts anew from the last pointer position and
    // the present number. Without that the whole distance so far would be rescaled and the number
    // would jump.
    const bool shift = c.host().modifiers().shift;
    if (shift != fine) take(last, now, shift);
    last = px;
}

// Computed from the start of the hold, not added up move by move, so rounding does not pile up.
// Over a range of 100 and a track of 50 pixels, 10 pixels to the right add 10 * 100 / 50 = 20. In
// fine mode the ratio is ignored and fineStep pixels make one unit.
long long DragHold::at(int px, long long num, long long den) const {
    const long long moved = static_cast<long long>(px) - x;
    return value + (fine ? moved / fineStep : moved * num / std::max(den, 1LL));
}

// --- Text ---------------------------------------------------------------------------

Text::Text(ControlHost &host, int characters)
    : width(std::max(characters, 1) * host.measure("0").width + 8) {}

// Any text is acceptable, the empty one included.
bool Text::storeField(int, const std::string &typed) {
    text = typed;
    return true;
}

void Text::read(ControlValue &record) const { putText(record, text); }

void Text::write(const ControlValue &record) {
    // Records of another kind leave the text alone.
    if (record.kind == valueKindText) text = textOf(record);
}

// --- Float --------------------------------------------------------------------------

std::string Float::fieldText(int) const {
    if (std::isnan(value)) return "nan"; // whatever its sign and payload
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[32];
    // Rounded for display only: 1234567 shows as 1.23457e+06 while value keeps every digit.
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

bool Float::storeField(int, const std::string &text) {
    const std::optional<double> parsed = parseReal(text);
    if (!parsed) return false;
    value = *parsed;
    return true;
}

void Float::read(ControlValue &record) const {
    record.kind = valueKindFloat;
    record.value.real = value;
}

// Takes an integer as well; any other kind changes nothing. Infinities and NaN can arrive this
// way, though not by typing, which is why fieldText has words for them.
void Float::write(const ControlValue &record) {
    if (record.kind == valueKindFloat)
        value = record.value.real;
    else if (record.kind == valueKindInteger)
        value = static_cast<double>(record.value.integer);
}

// --- Slider -------------------------------------------------------------------------

// As wide as asked, but never too narrow for its number and a track.
Slider::Slider(int width_, int low_, int high_)
    : width(std::max(width_, 48)), low(std::min(low_, high_)), high(std::max(low_, high_)),
      value(low) {}

// Part 0 is the number and part 1 the track, which gets the width left after a gap of 2 pixels.
Rect Slider::fieldBox(const Control &c, int part) const {
    const Rect a = c.area();
    if (part == 0) return {a.x, a.y, numberWidth, a.height};
    return {a.x + numberWidth + 2, a.y, a.width - numberWidth - 2, a.height};
}

// While the module's own number lies outside the range, the field shows that number and not the
// clamped one.
std::string Slider::fieldText(int) const { return integerText(given.orShown(value)); }

bool Slider::storeField(int, const std::string &text) {
    const std::optional<long long> parsed = parseInteger(text);
    if (!parsed) return false;
    value = clampInt(*parsed, low, high);
    given = {};
    return true;
}

Rect Slider::thumbBox(const Control &c) const {
    const Rect track = fieldBox(c, 1);
    // At least 1, so a range of a single value does not divide by zero.
    const int span = std::max(high - low, 1);
    // The thumb is 5 pixels wide, so it travels the track's width less 5: on a track of 105 with a
    // range of 0..100, value 50 puts it 50 pixels in.
    const int thumbX =
        track.x + static_cast<int>(static_cast<long long>(value - low) * (track.width - 5) / span);
    return {thumbX, track.y + 3, 5, track.height - 6};
}

void Slider::pressField(Control &c, int part, int px) {
    // Off the thumb, a press on the track steps a page toward it, never past it.
    const Rect thumb = thumbBox(c);
    if (part == 1 && (px < thumb.x - 1 || px > thumb.right())) {
        // With value 20 and a page of 10, a press at 80 moves to 30, while one at 25 stops at 25.
        const int aimed = valueAtTrack(c, px);
        const int to =
            aimed > value ? std::min(value + page(), aimed) : std::max(value - page(), aimed);
        if (moveTo(to)) c.notify();
    }
    // Taken after the page step, so a drag that follows counts from the new value.
    hold.take(px, value, c.host().modifiers().shift);
}

// Compares with the number shown, not with value. In a range of 0..10 that was given 25, value is
// already 10, yet moving to 10 is a change: it drops the 25 and returns true, so the module is
// told.
bool Slider::moveTo(int to) {
    if (to == given.orShown(value)) return false;
    value = to;
    given = {};
    return true;
}

// Maps the first pixel of the track to low and the last to high: in a range of 0..10 on a track of
// 101 pixels, offset 50 gives 5. Positions outside the track count as its nearest end.
int Slider::valueAtTrack(const Control &c, int px) const {
    const Rect track = fieldBox(c, 1);
    const int span = std::max(track.width - 1, 1);
    const long long offset = std::clamp(px - track.x, 0, span);
    return clampInt(low + offset * (static_cast<long long>(high) - low) / span, low, high);
}

// The number moves a unit a pixel; the thumb follows the pointer along the
// track (without jumping to it).
bool Slider::dragField(const Control &c, int part, int, int px) {
    // Must precede hold.at, which would otherwise measure with the old Shift state.
    hold.follow(c, px, value);
    // Dragging across the whole track covers the whole range; the number field passes no ratio.
    const long long across = std::max(fieldBox(c, 1).width - 1, 1);
    const long long to =
        part == 1 ? hold.at(px, static_cast<long long>(high) - low, across) : hold.at(px);
    return moveTo(clampInt(to, low, high));
}

bool Slider::stepField(int, int by) {
    return moveTo(clampInt(static_cast<long long>(value) + by, low, high));
}

void Slider::paint(Control &c, Painter &painter, bool ghosted) const {
    paintFields(c, painter, ghosted);
    const Rect track = fieldBox(c, 1);
    // Too narrow for the 5-pixel thumb, so neither groove nor thumb is drawn.
    if (track.width < 6) return;
    const int mid = track.y + track.height / 2;
    painter.border(0, {track.x, mid - 2, track.width, 4});
    painter.button(thumbBox(c), false, ghosted);
}

void Slider::read(ControlValue &record) const { putInteger(record, given.orShown(value)); }

// A number outside the range is kept in given beside its clamped value. In a range of 0..10,
// writing 25 sets value to 10 and given to 25, and read() returns 25 until the user changes the
// slider. A record without an integer is ignored.
void Slider::write(const ControlValue &record) {
    const std::optional<long long> number = integerOf(record);
    if (!number) return;
    value = clampInt(*number, low, high);
    given.number = *number == value ? std::nullopt : number;
}

// --- Triple -------------------------------------------------------------------------

Rect Triple::fieldBox(const Control &c, int part) const {
    // Parts 0 to 2 are the numbers; part 3 is the swatch, set off by 2 more pixels.
    const Rect a = c.area();
    if (part == 3) return {a.x + 3 * (fieldWidth + 2) + 2, a.y, swatchWidth, a.height};
    return {a.x + part * (fieldWidth + 2), a.y, fieldWidth, a.height};
}

std::string Triple::fieldText(int part) const {
    return part < 3 ? integerText(values[part]) : std::string();
}

// Sets all three numbers at once and tells whether they differed, which lets the colour dialog's
// callback notify only on a real change.
bool Triple::show(const Triplet &shown) {
    bool same = true;
    for (int i = 0; i < 3; ++i)
        same = same && values[i] == shown[static_cast<std::size_t>(i)];
    if (same) return false;
    for (int i = 0; i < 3; ++i)
        values[i] = clampInt(shown[static_cast<std::size_t>(i)], 0, 255);
    given.reset();
    return true;
}

// A hex colour typed into any of the three fields replaces all of them, converted first when the
// row holds HSV. A plain number sets its own field, clamped to 0..255.
bool Triple::storeField(int part, const std::string &text) {
    if (part >= 3) return false;
    // Only with its '#': six bare digits are a number, as in any field.
    if (const std::optional<Triplet> rgb = parseHex(text)) {
        show(hsv ? rgbToHsv(*rgb) : *rgb);
        return true;
    }
    const std::optional<long long> parsed = parseInteger(text);
    if (!parsed) return false;
    values[part] = clampInt(*parsed, 0, 255);
    // Once the user has changed one number, the triple the module wrote no longer stands for the
    // row.
    given.reset();
    return true;
}

void Triple::pressField(Control &c, int part, int px) {
    if (part < 3) hold.take(px, values[part], c.host().modifiers().shift);
}

bool Triple::dragField(const Control &c, int part, int, int px) {
    if (part >= 3) return false;
    hold.follow(c, px, values[part]);
    const int before = values[part];
    values[part] = clampInt(hold.at(px), 0, 255);
    // Moves that leave the clamped number where it was are not reported, such as dragging on past
    // 255.
    if (values[part] == before) return false;
    given.reset();
    return true;
}

bool Triple::stepField(int part, int by) {
    if (part >= 3) return false;
    const int to = clampInt(static_cast<long long>(values[part]) + by, 0, 255);
    if (to == values[part]) return false;
    values[part] = to;
    given.reset();
    return true;
}

// A single click on a number is declined, so release() starts typing there. A double click on a
// number, or any click on the swatch, opens the colour dialog.
bool Triple::clickField(Control &c, int part, int clicks) {
    if (part < 3 && clicks < 2) return false;
    // Stores text still being typed, so that the dialog starts from it.
    endEdit(c, true);
    const Triplet shown{values[0], values[1], values[2]};
    const Colour start = hsv ? Colour::fromHsv(shown) : Colour::fromRgb(shown);
    // The row and what the module shows of it follow the dialog as it goes;
    // Cancel puts back the colour it started from.
    const auto showNow = [&](const Colour &colour) {
        if (show(hsv ? colour.hsv : colour.rgb)) c.notify();
    };
    const std::optional<Colour> picked = c.host().requestColour(start, showNow);
    // After OK this notifies only if the picked colour differs from the last one the dialog
    // showed.
    showNow(picked ? *picked : start);
    return true;
}

void Triple::paint(Control &c, Painter &painter, bool ghosted) const {
    paintFields(c, painter, ghosted);
    const Rect box = fieldBox(c, 3);
    const Triplet shown{values[0], values[1], values[2]};
    // The swatch is painted in RGB, so an HSV row is converted first.
    const Triplet rgb = hsv ? hsvToRgb(shown) : shown;
    painter.well(box, ghosted, false);
    const Rect inside{box.x + 2, box.y + 2, box.width - 4, box.height - 4};
    painter.box(rgbOf(rgb), inside);
    if (ghosted) painter.backend().shade(theme().background, inside, 160);
}

void Triple::read(ControlValue &record) const {
    record.kind = valueKindInt3;
    for (int i = 0; i < 3; ++i)
        record.value.triple[i] = given ? (*given)[static_cast<std::size_t>(i)] : values[i];
}

// Unlike the slider, the fields show the clamped numbers even while given is held. Writing 300,
// 10, 10 shows 255, 10, 10, and read() returns 300, 10, 10 until the user changes the row.
void Triple::write(const ControlValue &record) {
    if (record.kind != valueKindInt3) return;
    bool shownAsGiven = true;
    for (int i = 0; i < 3; ++i) {
        values[i] = clampInt(record.value.triple[i], 0, 255);
        shownAsGiven = shownAsGiven && values[i] == record.value.triple[i];
    }
    if (shownAsGiven)
        given.reset();
    else
        given = std::array<int32_t, 3>{record.value.triple[0], record.value.triple[1],
                                       record.value.triple[2]};
}

// --- Info ---------------------------------------------------------------------------

Info::Info(ControlHost &host, int characters)
    : width(std::max(characters, 1) * host.measure("0").width) {}

void Info::paint(Control &c, Painter &painter, bool ghosted) const {
    painter.textIn(text, ghosted ? theme().ghost : theme().text, c.area(), 0);
}

// A number it was given goes back to a reader asking for a number.
void Info::read(ControlValue &record) const {
    // The kind already in record tells what the reader wants: after writing 42, a reader asking
    // for text gets "42" and any other gets the integer.
    if (given.number && record.kind != valueKindText)
        putInteger(record, *given.number);
    else
        putText(record, text);
}

void Info::write(const ControlValue &record) {
    if (record.kind == valueKindText) {
        text = textOf(record);
        // Otherwise read() would go on returning the earlier number beside the new text.
        given = {};
    } else if (record.kind == valueKindInteger) {
        text = integerText(record.value.integer);
        given.number = record.value.integer;
    }
}

} // namespace tintaro::host::toolkit
