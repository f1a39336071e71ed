// One control of a panel: its handle for the module, its place, label,
// state and callbacks, and the interface each control type fills in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/panel_abi.h"
#include "host/toolkit/draw_backend.h"
#include "host/toolkit/painter.h"

struct PanelRecord;

namespace tintaro::host::toolkit {

using Panel = ::PanelRecord;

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
    end
};

class Control;

// What the module holds: the contract's three slots, then a way back.
struct ControlHandle : PanelControl {
    uint32_t magic;
    Control *owner;
};

enum class Visibility { shown, ghosted, hidden };

class Control {
  public:
    Control(Panel &panel, std::string type, std::string label);
    virtual ~Control() = default;
    Control(const Control &) = delete;
    Control &operator=(const Control &) = delete;

    PanelControl *handle() { return &handle_; }
    // The control behind a handle, or null for anything else.
    static Control *from(PanelControl *handle);

    Panel &panel() { return panel_; }
    const Panel &panel() const { return panel_; }
    const std::string &type() const { return type_; }
    const std::string &label() const { return label_; }
    int labelWidth() const { return labelWidth_; }

    int x = 0, y = 0;
    Visibility visibility = Visibility::shown;
    bool hidden() const { return visibility == Visibility::hidden; }
    bool ghosted() const { return visibility == Visibility::ghosted; }

    // The drawing area: right of the label, or the whole control when the
    // label is drawn inside it (buttons).
    virtual Rect area() const;
    // Label and area together: what the control covers.
    Rect bounds() const;
    // Where a press reaches the control.
    virtual Rect hitBox() const { return area(); }

    void getValue(ControlValue &value) const;
    void setValue(const ControlValue &value);

    void paint(Painter &painter);
    // An open list drawn above every control, and the box it covers.
    virtual void paintOverlay(Painter &) {}
    virtual Rect overlayBox() const { return {}; }
    virtual void pressOverlay(int, int) {}
    virtual void closeOverlay() {}
    // A key while the list is open; false closes it.
    virtual bool overlayKey(Key) { return false; }
    // A press opens a list whose items itemBox gives.
    virtual bool opensList() const { return false; }

    // Mouse input in panel coordinates; clicks counts a double click as 2.
    virtual void press(int, int, int) {}
    virtual void drag(int, int) {}
    virtual void release(int, int) {}
    // The wheel turned by rows (positive: down).
    virtual void wheel(int) {}
    // Text entry: a focusable control edits one of its parts at a time.
    virtual bool focusable() const { return false; }
    virtual void beginEdit(int) {}
    virtual bool editing() const { return false; }
    // Ends an edit, storing it when keep (a refused text keeps the old value).
    virtual void endEdit(bool) {}
    // true when the key was used; Tab past the last part is not.
    virtual bool key(Key) { return false; }
    virtual void typeText(std::string_view) {}

    // Parts a script can aim at: items, fields or rows.
    virtual int itemCount() const { return 0; }
    virtual Rect itemBox(int) const { return area(); }
    // The item whose box holds (px, py), or -1.
    int itemAt(int px, int py) const;

    // Tells the module: the event callback with its user data.
    void notify();

    ControlEventCallback eventCallback = nullptr;
    void *userData = nullptr;
    CanvasDrawCallback canvasCallback = nullptr;

  protected:
    virtual bool labelInside() const { return false; }
    virtual int areaWidth() const = 0;
    virtual int areaHeight() const { return controlHeight; }
    virtual void paintArea(Painter &painter, bool ghosted) = 0;
    // Value records of the control's own kind; the base refuses other kinds.
    virtual void readValue(ControlValue &value) const;
    virtual void writeValue(const ControlValue &) {}
    // The panel must be redrawn.
    void changed();
    TextExtents measure(std::string_view text) const;

  private:
    ControlHandle handle_;
    Panel &panel_;
    std::string type_, label_;
    int labelWidth_ = 0;
};

// Text of a value record: what a set carries, bounded by its length.
std::string textOf(const ControlValue &value);
// Copies text into the caller's buffer of a get, truncated and terminated.
void putText(ControlValue &value, std::string_view text);
void putInteger(ControlValue &value, long long number);
// A check box's state from a value record: any non-zero number is on; other
// kinds leave current.
bool flagOf(const ControlValue &value, bool current);
// An integer from an integer or real value record; none for other kinds.
std::optional<long long> integerOf(const ControlValue &value);

} // namespace tintaro::host::toolkit
