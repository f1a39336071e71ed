// The kinds of control, each a small value type kept in one place: its
// state, its size, how it draws, what input does to it and its value.
//
// A Control (control.h) holds one kind and asks it. Every kind gives its
// areaWidth and paints its area; for the rest it derives from KindDefaults
// and hides with its own members what it answers itself. Kinds made of
// fields (numbers and text) take their typing from Typed.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/panel_abi.h"
#include "host/toolkit/colour.h"
#include "host/toolkit/draw_backend.h"
#include "host/toolkit/painter.h"

namespace tintaro::host::toolkit {

class Control;
class ControlHost;
struct EnvelopeDraft;
struct ColourDraft;

inline constexpr int controlHeight = 18;

enum class Key {
    enter,
    escape,
    tab,
    backTab,
    backspace,
    deleteKey,
    left,
    right,
    up,
    down,
    home,
    end,
    selectAll // the whole text: the next key typed replaces it
};

// The modifier keys held with an input.
struct Modifiers {
    bool shift = false;
    bool operator==(const Modifiers &) const = default;
};

// What a kind answers when it does not say otherwise (c is its control).
struct KindDefaults {
    // The label is drawn inside the area (buttons), not left of it.
    static constexpr bool labelInside = false;
    int areaHeight() const { return controlHeight; }
    // Where a press reaches the control: its area.
    Rect hitBox(const Control &c) const;
    // Mouse input in panel coordinates; clicks counts a double click as 2.
    void press(Control &, int, int, int) {}
    void drag(Control &, int, int) {}
    void release(Control &, int, int) {}
    // The wheel turned over (px, py) by notches (positive: away from the user, up).
    void wheel(Control &, int, int, int) {}
    // Typing: a focusable kind edits one of its parts at a time.
    bool focusable(const Control &) const { return false; }
    void beginEdit(Control &, int) {}
    bool editing() const { return false; }
    void endEdit(Control &, bool) {}
    bool key(Control &, Key) { return false; }
    void typeText(Control &, std::string_view) {}
    // The parts a script can aim at: items, fields or rows.
    int itemCount() const { return 0; }
    Rect itemBox(const Control &c, int index) const;
    // The text an item shows, for the kinds whose items are texts.
    std::string itemText(int) const { return {}; }
    // A list drawn above every control while it is open.
    bool opensList() const { return false; }
    Rect overlayBox(const Control &) const { return {}; }
    void paintOverlay(const Control &, Painter &) const {}
    void pressOverlay(Control &, int, int) {}
    void closeOverlay() {}
    bool overlayKey(Control &, Key) { return false; }
    // Shown while the pointer rests on the control; empty for none.
    std::string tooltip(const Control &) const { return {}; }
    // Value records of the kind's own value kind; without one it reads as 0.
    void read(ControlValue &value) const;
    void write(const ControlValue &) {}
};

// A number a control was set to that it cannot show as it is (an index past
// its items, a flag of 2, a slider past its end): kept and given back until
// the user changes the value, so that viewing a setting never alters it.
struct Given {
    std::optional<long long> number;
    long long orShown(long long shown) const { return number ? *number : shown; }
};

// Typing into the fields of Self, which names its fields with
//   fieldCount(), fieldBox(c, part), typable(part), fieldText(part),
//   storeField(part, text) (false: refused, the value stays),
//   pressField(c, part, px) and dragField(c, part, dx, px) (true: changed),
//   stepField(part, by) (true: changed; with steps set, the wheel and Up and
//   Down step a number) and clickField(c, part, clicks) (true: it took the
//   click, which then starts no typing);
// the ones it leaves out have the defaults below.
template <typename Self> struct Typed : KindDefaults {
    bool focusable(const Control &c) const;
    void beginEdit(Control &c, int part);
    bool editing() const { return editPart >= 0; }
    // Ends an edit, storing it when keep (a refused text keeps the old value).
    void endEdit(Control &c, bool keep);
    // true when the key was used; Tab past the last part is not.
    bool key(Control &c, Key key);
    void typeText(Control &c, std::string_view text);
    int itemCount() const { return self().fieldCount(); }
    Rect itemBox(const Control &c, int part) const { return self().fieldBox(c, part); }
    void press(Control &c, int px, int py, int clicks);
    void drag(Control &c, int px, int py);
    void release(Control &c, int px, int py);
    // Steps the number under the pointer: by 1, with Shift by 10.
    void wheel(Control &c, int px, int py, int notches);
    void paintFields(const Control &c, Painter &painter, bool ghosted) const;

    static constexpr bool steps = false;
    int fieldCount() const { return 1; }
    Rect fieldBox(const Control &c, int part) const;
    bool typable(int) const { return true; }
    void pressField(Control &, int, int) {}
    bool dragField(const Control &, int, int, int) { return false; }
    bool stepField(int, int) { return false; }
    bool clickField(Control &, int, int) { return false; }
    // The text being typed into part changed (not yet stored).
    void typing(Control &, int, const std::string &) {}

  private:
    Self &self() { return static_cast<Self &>(*this); }
    const Self &self() const { return static_cast<const Self &>(*this); }
    int partAt(const Control &c, int px, int py) const;
    // A step of part's number, telling the module; an edit under way is
    // stored first and goes on showing the new number.
    void step(Control &c, int part, int by);

    int editPart = -1;
    std::string edit;
    std::size_t caret = 0;
    bool fresh = false; // the first keystroke replaces the whole text
    int pressPart = -1, pressX = 0;
    bool dragged = false;
    bool wandered = false; // moved dragThreshold pixels or more since the press
    int pressClicks = 1;
};

// Where a drag of a number took hold: the value follows the pointer from
// there, one unit per pixel or, with Shift, one per fineStep pixels. When
// Shift changes mid-drag it takes hold again, so the value never jumps.
struct DragHold {
    static constexpr int fineStep = 4;
    int x = 0, value = 0;
    bool fine = false;
    int last = 0; // the pointer at the drag's last step

    void take(int px, int now, bool shift) { *this = {px, now, shift, px}; }
    // Takes hold again from the last step when Shift changed since, so
    // that this step moves at the new rate.
    void follow(const Control &c, int px, int now);
    // The value at px; without Shift, num / den units a pixel.
    long long at(int px, long long num = 1, long long den = 1) const;
};

// Tabs and radio buttons: items side by side, each as wide as its text and
// `extra`, of which `after` is room after it that the last item leaves out;
// the whole never narrower than its items.
struct Row : KindDefaults {
    Row(ControlHost &host, std::vector<std::string> items, int width, int extra, int after);
    std::vector<std::string> items;
    std::vector<std::pair<int, int>> offsets; // left and width of each item
    int width = 0;
    int value = 0; // the item shown
    Given given;

    int areaWidth(const Control &) const { return width; }
    void press(Control &c, int px, int py, int clicks);
    int itemCount() const { return static_cast<int>(items.size()); }
    Rect itemBox(const Control &c, int index) const;
    std::string itemText(int index) const { return items.at(static_cast<std::size_t>(index)); }
    void read(ControlValue &value) const;
    void write(const ControlValue &value);
};

// TabChoiceControl: its items are its caption, and a label takes no room.
struct Tabs : Row {
    static constexpr bool labelInside = true;
    Tabs(ControlHost &host, std::vector<std::string> items, int width)
        : Row(host, std::move(items), width, 18, 0) {}
    void paint(Control &c, Painter &painter, bool ghosted) const;
};

// ChoiceControl: radio buttons.
struct Radio : Row {
    static constexpr int mark = 11;
    Radio(ControlHost &host, std::vector<std::string> items, int width)
        : Row(host, std::move(items), width, mark + 14, 10) {}
    void paint(Control &c, Painter &painter, bool ghosted) const;
};

// PopupControl: one item of a list, picked from a list that a press opens.
struct Popup : KindDefaults {
    Popup(ControlHost &host, std::vector<std::string> items, int width);
    std::vector<std::string> items;
    int width = 0;
    int value = 0; // the item shown
    Given given;
    int highlight = 0;
    bool open = false;

    int areaWidth(const Control &) const { return width; }
    void select(Control &c, int index);
    void paint(Control &c, Painter &painter, bool ghosted) const;
    void press(Control &c, int px, int py, int clicks);
    int itemCount() const { return static_cast<int>(items.size()); }
    std::string itemText(int index) const { return items.at(static_cast<std::size_t>(index)); }
    // Index -1: the whole list.
    Rect itemBox(const Control &c, int index) const;
    bool opensList() const { return true; }
    Rect overlayBox(const Control &c) const;
    void paintOverlay(const Control &c, Painter &painter) const;
    void pressOverlay(Control &c, int px, int py);
    void closeOverlay() { open = false; }
    // Up and Down move the highlight, Enter picks it; false closes the list.
    bool overlayKey(Control &c, Key key);
    void read(ControlValue &value) const;
    void write(const ControlValue &value);
};

// BoolControl: a check box; the label toggles it too.
struct Check : KindDefaults {
    static constexpr int size = 13;
    bool value = false;
    Given given;

    int areaWidth(const Control &) const { return size + 1; }
    Rect hitBox(const Control &c) const;
    void press(Control &c, int px, int py, int clicks);
    void paint(Control &c, Painter &painter, bool ghosted) const;
    void read(ControlValue &value) const;
    void write(const ControlValue &value);
};

// ButtonControl, BoolButtonControl and FileButtonControl: a button with its
// label inside, pressed while the mouse holds it, acting on a release
// inside it: telling the module, flipping a toggle, or asking for a file.
struct Button : KindDefaults {
    enum class Does { push, toggle, chooseFile };
    // A width or height of 0 fits the label, or is controlHeight.
    Button(Does does_, int width_, int height_) : does(does_), width(width_), height(height_) {}
    Does does;
    int width, height;
    bool held = false;
    bool on = false;  // a toggle's state
    Given given;      // a toggle's number
    std::string path; // a file button's file

    static constexpr bool labelInside = true;
    int areaWidth(const Control &c) const;
    int areaHeight() const { return height > 0 ? height : controlHeight; }
    void press(Control &c, int px, int py, int clicks);
    void drag(Control &c, int px, int py);
    void release(Control &c, int px, int py);
    void paint(Control &c, Painter &painter, bool ghosted) const;
    // A file button's: its file's full path.
    std::string tooltip(const Control &c) const;
    void read(ControlValue &value) const;
    void write(const ControlValue &value);

  private:
    bool lit() const { return does == Does::toggle ? on != held : held; }
    void clicked(Control &c);
};

// CanvasControl: an area the module's draw callback draws.
struct Canvas : KindDefaults {
    Canvas(int width, int height);
    int width, height;

    int areaWidth(const Control &) const { return width; }
    int areaHeight() const { return height; }
    void press(Control &c, int px, int py, int clicks);
    void paint(Control &c, Painter &painter, bool ghosted) const;
};

// MiniSliderControl: a number field with a small slider beside it. A drag
// of either moves the value (Shift: one unit per four pixels), the wheel
// and Up and Down step it, and a press on the track off the thumb steps a
// page toward the press.
struct Slider : Typed<Slider> {
    static constexpr int numberWidth = 34;
    static constexpr bool steps = true;
    Slider(int width, int low, int high);
    int width, low, high, value; // value: the one shown, low..high
    Given given;
    DragHold hold;

    int areaWidth(const Control &) const { return width; }
    int fieldCount() const { return 2; } // the number, the slider
    Rect fieldBox(const Control &c, int part) const;
    bool typable(int part) const { return part == 0; }
    std::string fieldText(int part) const;
    bool storeField(int part, const std::string &text);
    void pressField(Control &c, int part, int px);
    bool dragField(const Control &c, int part, int dx, int px);
    bool stepField(int part, int by);
    void paint(Control &c, Painter &painter, bool ghosted) const;
    void read(ControlValue &value) const;
    void write(const ControlValue &value);
    // A tenth of the range, at least 1: a few presses cross the track.
    int page() const { return std::max((high - low) / 10, 1); }
    Rect thumbBox(const Control &c) const;

  private:
    int valueAtTrack(const Control &c, int px) const;
    // A user's move: false when it leaves the value as it was.
    bool moveTo(int to);
};

// FloatControl: a real number in a text field; inf and NaN are shown and
// kept as they are, though only finite numbers can be typed.
struct Float : Typed<Float> {
    int width = 64;
    double value = 0;

    int areaWidth(const Control &) const { return width; }
    std::string fieldText(int part) const;
    bool storeField(int part, const std::string &text);
    void paint(Control &c, Painter &painter, bool ghosted) const {
        paintFields(c, painter, ghosted);
    }
    void read(ControlValue &value) const;
    void write(const ControlValue &value);
};

// MiniRGBControl and MiniHSVControl: three integer fields 0..255 and a
// swatch of the colour; a drag changes a field by the pixel (Shift: by a
// unit per four), the wheel and Up and Down step it. "#rrggbb" typed into
// any field sets all three (an HSV triple takes that colour's HSV); a
// double click on a field, or a click on the swatch, opens the colour
// dialog over the panel.
struct Triple : Typed<Triple> {
    static constexpr int fieldWidth = 32, swatchWidth = 14;
    static constexpr bool steps = true;
    explicit Triple(bool hsv_ = false) : hsv(hsv_) {}
    bool hsv;                  // MiniHSVControl
    int values[3] = {0, 0, 0}; // as shown, 0..255
    std::optional<std::array<int32_t, 3>> given;
    DragHold hold;

    int areaWidth(const Control &) const { return 3 * (fieldWidth + 2) + 2 + swatchWidth; }
    int fieldCount() const { return 4; } // the fields, the swatch
    Rect fieldBox(const Control &c, int part) const;
    bool typable(int part) const { return part < 3; }
    std::string fieldText(int part) const;
    bool storeField(int part, const std::string &text);
    void pressField(Control &c, int part, int px);
    bool dragField(const Control &c, int part, int dx, int px);
    bool stepField(int part, int by);
    bool clickField(Control &c, int part, int clicks);
    void paint(Control &c, Painter &painter, bool ghosted) const;
    void read(ControlValue &value) const;
    void write(const ControlValue &value);

  private:
    // Shows shown, as the user set it: false when it was shown already.
    bool show(const Triplet &shown);
};

// StringControl: an editable line of text, `characters` zeros wide.
struct Text : Typed<Text> {
    Text(ControlHost &host, int characters);
    int width;
    std::string text;

    int areaWidth(const Control &) const { return width; }
    std::string fieldText(int) const { return text; }
    bool storeField(int part, const std::string &typed);
    // Hears the text at each keystroke, before it is stored (may be empty).
    std::function<void(const std::string &)> onTyping;
    void typing(Control &, int, const std::string &typed) {
        if (onTyping) onTyping(typed);
    }
    void paint(Control &c, Painter &painter, bool ghosted) const {
        paintFields(c, painter, ghosted);
    }
    void read(ControlValue &value) const;
    void write(const ControlValue &value);
};

// InfoControl: read-only text (an integer is shown as a number).
struct Info : KindDefaults {
    Info(ControlHost &host, int characters);
    int width;
    std::string text;
    Given given; // a number shown as text

    int areaWidth(const Control &) const { return width; }
    void paint(Control &c, Painter &painter, bool ghosted) const;
    void read(ControlValue &value) const;
    void write(const ControlValue &value);
};

// Rows to pick from, with scroll arrows when they do not all fit (the file
// requester's list).
struct List : KindDefaults {
    static constexpr int rowHeight = 16;
    List(int width, int rows);
    int width, rows;
    std::vector<std::string> items;
    int selected = -1;
    Given given;
    bool activated = false; // the last press was the second of a double click

    int areaWidth(const Control &) const { return width; }
    int areaHeight() const { return rows * rowHeight + 2; }
    void setItems(Control &c, std::vector<std::string> items);
    void scroll(Control &c, int by);
    void press(Control &c, int px, int py, int clicks);
    void wheel(Control &c, int, int, int notches) { scroll(c, -3 * notches); }
    int itemCount() const { return static_cast<int>(items.size()); }
    std::string itemText(int index) const { return items.at(static_cast<std::size_t>(index)); }
    // Scrolls the row into view first.
    Rect itemBox(const Control &c, int index) const;
    void paint(Control &c, Painter &painter, bool ghosted) const;
    void read(ControlValue &value) const;
    void write(const ControlValue &value);

  private:
    mutable int top = 0;
};

// The envelope editor's curve with its keys as handles: a click selects a
// key, a drag moves it, a double click on empty ground adds one, Delete
// removes the selected one.
struct Graph : KindDefaults {
    static constexpr int width = 520, height = 200;
    // Time and value shown, fixed while a key is dragged.
    struct Range {
        double t0 = 0, t1 = 1, v0 = 0, v1 = 1;
    };
    explicit Graph(EnvelopeDraft &draft) : draft(&draft) {}
    EnvelopeDraft *draft;

    static constexpr bool labelInside = true; // the graph needs no caption
    int areaWidth(const Control &) const { return width; }
    int areaHeight() const { return height; }
    int itemCount() const;
    Rect itemBox(const Control &c, int index) const;
    void press(Control &c, int px, int py, int clicks);
    void drag(Control &c, int px, int py);
    void release(Control &c, int px, int py);
    bool key(Control &c, Key key);
    void paint(Control &c, Painter &painter, bool ghosted) const;

  private:
    Range rangeNow() const { return frozen ? *frozen : fit(); }
    Range fit() const;
    // Outlines of keys [from, to) in one colour.
    void outlines(Painter &painter, Rgb color, Rect a, const Range &range, std::size_t from,
                  std::size_t to) const;
    std::optional<Range> frozen;
    bool dragging = false;
};

// The colour dialog's field: hue across, saturation up, drawn at full value
// so that every hue shows; a press or a drag picks the hue and saturation
// there, keeping the value.
struct HueSaturation : KindDefaults {
    static constexpr int width = 192, height = 96;
    explicit HueSaturation(ColourDraft &draft_) : draft(&draft_) {}
    ColourDraft *draft;

    static constexpr bool labelInside = true;
    int areaWidth(const Control &) const { return width; }
    int areaHeight() const { return height; }
    void press(Control &c, int px, int py, int clicks);
    void drag(Control &c, int px, int py) { press(c, px, py, 1); }
    void paint(Control &c, Painter &painter, bool ghosted) const;
};

// A patch of one colour, read where it is kept; a press tells the owner.
struct Swatch : KindDefaults {
    Swatch(const Triplet &rgb_, int width_, int height_)
        : rgb(&rgb_), width(width_), height(height_) {}
    const Triplet *rgb;
    int width, height;

    int areaWidth(const Control &) const { return width; }
    int areaHeight() const { return height; }
    void press(Control &c, int px, int py, int clicks);
    void paint(Control &c, Painter &painter, bool ghosted) const;
};

// The preview picture the host gave (setPreviewPicture), scaled to fit;
// while the eyedropper is on, a press picks the pixel under it.
struct Picture : KindDefaults {
    static constexpr int width = 128, height = 96;
    explicit Picture(ColourDraft &draft_) : draft(&draft_) {}
    ColourDraft *draft;

    static constexpr bool labelInside = true;
    int areaWidth(const Control &) const { return width; }
    int areaHeight() const { return height; }
    void press(Control &c, int px, int py, int clicks);
    void paint(Control &c, Painter &painter, bool ghosted) const;
    // Where the picture lies in the area, scaled to fit; empty without one.
    Rect shownBox(const Control &c) const;
};

using ControlKind = std::variant<Tabs, Radio, Popup, Check, Button, Canvas, Slider, Float, Triple,
                                 Text, Info, List, Graph, HueSaturation, Swatch, Picture>;

} // namespace tintaro::host::toolkit
