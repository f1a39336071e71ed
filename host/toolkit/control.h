// One control of a panel: its handle for the module, its place, label,
// visibility and callbacks, and its kind (control_kinds.h), which it asks
// for its look, its value and its answers to input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/panel_abi.h"
#include "host/toolkit/control_kinds.h"
#include "host/toolkit/draw_backend.h"
#include "host/toolkit/painter.h"

namespace tintaro::host::toolkit {

// What a control asks of the panel it lies on.
class ControlHost {
  public:
    virtual TextExtents measure(std::string_view text) = 0;
    // The panel must be redrawn.
    virtual void changed() = 0;
    // The user's input reached the module (an event callback).
    virtual void told() {}
    // The module drew control (a DrawMode).
    virtual void drawControl(Control &control, int32_t mode) = 0;
    // Keys and typing go to control from now on, editing its part.
    virtual void focusOn(Control &control, int part) = 0;
    virtual const Control *focus() const = 0;
    virtual int surfaceHeight() const = 0;
    // A file chosen in a requester over the panel, starting from path;
    // none when nothing was.
    virtual std::optional<std::string> requestFile(std::string_view title,
                                                   const std::string &path) = 0;
    // A colour picked in the colour dialog over the panel, starting from
    // start; none when the dialog was cancelled. follow hears every change
    // while the dialog is open.
    virtual std::optional<Colour> requestColour(const Colour &start,
                                                const ColourFollower &follow) = 0;
    // A chosen file as the module is given it, and a file button's text as
    // the user sees it (see Client).
    virtual std::string fileForModule(const std::string &chosen) { return chosen; }
    virtual std::string fileForUser(const std::string &text) { return text; }
    // The modifier keys held with the input being handled.
    virtual Modifiers modifiers() const = 0;

  protected:
    ~ControlHost() = default;
};

// What the module holds: the contract's three slots, then a way back.
struct ControlHandle : PanelControl {
    uint32_t magic;
    Control *owner;
};

enum class Visibility { shown, ghosted, hidden };

class Control final {
  public:
    Control(ControlHost &host, std::string type, std::string label, ControlKind kind);
    Control(const Control &) = delete;
    Control &operator=(const Control &) = delete;

    PanelControl *handle() { return &handle_; }
    // The control behind a handle, or null for anything else.
    static Control *from(PanelControl *handle);

    ControlHost &host() const { return host_; }
    const std::string &type() const { return type_; }
    const std::string &label() const { return label_; }
    int labelWidth() const { return labelWidth_; }
    // What the label takes left of the area: none when it is drawn inside.
    int labelSpace() const { return labelInside() ? 0 : labelWidth_; }

    ControlKind kind;
    template <typename K> K &as() { return std::get<K>(kind); }
    template <typename K> const K &as() const { return std::get<K>(kind); }

    int x = 0, y = 0;
    Visibility visibility = Visibility::shown;
    bool hidden() const { return visibility == Visibility::hidden; }
    bool ghosted() const { return visibility == Visibility::ghosted; }

    // The drawing area: right of the label, or the whole control when the
    // label is drawn inside it (buttons).
    Rect area() const;
    // Label and area together: what the control covers.
    Rect bounds() const;
    // Where a press reaches the control.
    Rect hitBox() const;

    void getValue(ControlValue &value) const;
    void setValue(const ControlValue &value);

    void paint(Painter &painter);
    // An open list drawn above every control, and the box it covers.
    void paintOverlay(Painter &painter);
    Rect overlayBox() const;
    void pressOverlay(int px, int py);
    void closeOverlay();
    // A key while the list is open; false closes it.
    bool overlayKey(Key key);
    // A press opens a list whose items itemBox gives.
    bool opensList() const;

    // Mouse input in panel coordinates; clicks counts a double click as 2.
    void press(int px, int py, int clicks);
    void drag(int px, int py);
    void release(int px, int py);
    // The wheel turned over (px, py) by notches (positive: away from the user, up).
    void wheel(int px, int py, int notches);
    // Text entry: a focusable control edits one of its parts at a time.
    bool focusable() const;
    void beginEdit(int part);
    bool editing() const;
    // Ends an edit, storing it when keep (a refused text keeps the old value).
    void endEdit(bool keep);
    // true when the key was used; Tab past the last part is not.
    bool key(Key key);
    void typeText(std::string_view text);

    // Parts a script can aim at: items, fields or rows.
    int itemCount() const;
    Rect itemBox(int index) const;
    // The text item index shows; empty for items that are not texts.
    std::string itemText(int index) const;
    // The item whose box holds (px, py), or -1.
    int itemAt(int px, int py) const;

    // Shown while the pointer rests on the control; empty for none.
    std::string tooltip() const;

    // Tells the module: the event callback with its user data.
    void notify();
    // The panel must be redrawn.
    void changed() { host_.changed(); }
    TextExtents measure(std::string_view text) const { return host_.measure(text); }

    ControlEventCallback eventCallback = nullptr;
    void *userData = nullptr;
    CanvasDrawCallback canvasCallback = nullptr;

  private:
    int areaWidth() const;
    int areaHeight() const;
    bool labelInside() const;

    ControlHandle handle_;
    ControlHost &host_;
    std::string type_, label_;
    int labelWidth_ = 0;
};

// Trims blanks at both ends, as labels are compared.
std::string_view trimmed(std::string_view text);
// Text of a value record: what a set carries, bounded by its length.
std::string textOf(const ControlValue &value);
// Copies text into the caller's buffer of a get, truncated and terminated.
void putText(ControlValue &value, std::string_view text);
void putInteger(ControlValue &value, long long number);
// An integer from an integer or real value record; none for other kinds.
std::optional<long long> integerOf(const ControlValue &value);

} // namespace tintaro::host::toolkit
