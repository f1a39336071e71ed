// A panel: its controls, its surface, the OK and Cancel bar below the
// client area, and the input that front ends feed it.
//
// Drawing model: the panel repaints itself whole (background, the module's
// panel draw callback, every control that is not hidden with the canvas
// callbacks, the bar, an open list) whenever something changed; drawing the
// module does outside its callbacks goes straight onto the surface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/panel_abi.h"
#include "host/toolkit/cairo_backend.h"
#include "host/toolkit/control.h"
#include "host/toolkit/input_event.h"

namespace tintaro::host::toolkit {

struct Modal;

// What a panel asks of the session that made it.
class PanelOwner {
  public:
    // An entry point took input (see Modal::noteInput).
    virtual void heard(const ::PanelRecord &panel, const InputEvent &event) = 0;
    // The dialogs a control opens over its panel.
    virtual std::optional<std::string> requestFile(::PanelRecord &parent, std::string_view title,
                                                   const std::string &path) = 0;
    virtual std::optional<Colour> requestColour(::PanelRecord &parent, const Colour &start,
                                                const ColourFollower &follow) = 0;
    virtual std::string fileForModule(const std::string &chosen) = 0;
    virtual std::string fileForUser(const std::string &text) = 0;

  protected:
    ~PanelOwner() = default;
};

} // namespace tintaro::host::toolkit

struct PanelRecord final : tintaro::host::toolkit::ControlHost {
    using Control = tintaro::host::toolkit::Control;
    using Rect = tintaro::host::toolkit::Rect;
    using Key = tintaro::host::toolkit::Key;
    using Modifiers = tintaro::host::toolkit::Modifiers;
    using Colour = tintaro::host::toolkit::Colour;
    using ColourFollower = tintaro::host::toolkit::ColourFollower;

    struct BarButton {
        std::string label;
        int32_t result;
        Rect box;
    };

    // owner: the session that made it; null for a panel of no session, which
    // tells nobody of its input and opens no dialogs.
    PanelRecord(std::string title, PanelServices *services,
                tintaro::host::toolkit::PanelOwner *owner = nullptr,
                tintaro::host::toolkit::Modal *modal = nullptr);
    ~PanelRecord();

    std::string title;
    PanelServices *services;
    tintaro::host::toolkit::PanelOwner *owner;
    tintaro::host::toolkit::Modal *modal; // what opens it: its session's
    // Not yet destroyed (a destroyed panel's record stays with its session).
    bool alive = true;
    // Destroyed: its controls and surface go; the record stays.
    void empty();
    // Drawn inside the window of the panel it opens over (a message box).
    bool insideParent = false;
    int32_t width = 0, height = 0; // client area as set; 0 until set
    PanelDrawCallback drawCallback = nullptr;
    std::vector<std::unique_ptr<Control>> controls;
    // Adds control at (x, y) with its event callback and data: how the
    // toolkit's own dialogs build themselves.
    Control *place(std::unique_ptr<Control> control, int x, int y, ControlEventCallback callback,
                   void *userData);
    std::vector<BarButton> bar; // OK and Cancel, and any the toolkit adds

    // Client area actually used: as set, else what the controls cover.
    int clientWidth() const;
    int clientHeight() const;
    int surfaceWidth() const;
    int surfaceHeight() const override { return clientHeight() + barHeight; }
    static constexpr int barHeight = 34;

    // Drawing goes here: the panel's surface unless a test redirected it.
    tintaro::host::toolkit::DrawBackend &target();
    void redirect(tintaro::host::toolkit::DrawBackend *backend) { redirected_ = backend; }
    tintaro::host::toolkit::CairoBackend &surface() { return surface_; }

    // Full redraw, and a redraw when something changed since the last.
    void repaint();
    void repaintIfNeeded();
    bool dirty = true;

    // What the controls ask of their panel.
    tintaro::host::toolkit::TextExtents measure(std::string_view text) override;
    void changed() override { dirty = true; }
    void told() override { touched = true; }
    // Since it opened, the module heard of the user's input: there may be
    // edits that closing the window would lose. (A view, such as a tab
    // switch, cannot be told from an edit: it counts.)
    bool touched = false;
    // The module drew a control (draw mode) while the panel may be showing.
    void drawControl(Control &control, int32_t mode) override;
    void focusOn(Control &control, int part) override;
    const Control *focus() const override { return focus_; }
    std::optional<std::string> requestFile(std::string_view title,
                                           const std::string &path) override;
    std::optional<Colour> requestColour(const Colour &start, const ColourFollower &follow) override;
    std::string fileForModule(const std::string &chosen) override {
        return owner != nullptr ? owner->fileForModule(chosen) : chosen;
    }
    std::string fileForUser(const std::string &text) override {
        return owner != nullptr ? owner->fileForUser(text) : text;
    }
    Modifiers modifiers() const override { return held_; }

    // Called when the session's preview picture changes while this panel is
    // the one open on top (the colour dialog's eyedropper wakes up); may be empty.
    std::function<void()> pictureChanged;
    // The panel has a use for the preview's picture and has none yet: a
    // scripted front end waits for it (a while) before the next step, so that
    // a script's eyedropper has a picture to pick from, as a user would wait.
    bool awaitsPicture = false;

    // Modal state, owned by the toolkit's open().
    bool isOpen = false;
    bool closing = false;
    int32_t result = 0;
    void close(int32_t outcome);

    // Input from a front end, in panel coordinates, with the modifier keys held.
    void mouseDown(int x, int y, int clicks, Modifiers mods = {});
    void mouseMove(int x, int y, Modifiers mods = {});
    void mouseUp(int x, int y);
    // The wheel turned by notches (positive: away from the user) with the
    // pointer at (x, y): it goes to the control under the pointer, as in
    // every toolkit, whichever has the keys.
    void wheel(int x, int y, int notches, Modifiers mods = {});
    // The pointer rests at (x, y) with no button held: a control's tooltip shows.
    void hover(int x, int y);
    // Keys go to the control being typed in (Up and Down step its number).
    void key(Key key, Modifiers mods = {});
    void typeText(std::string_view text);
    // The user closes the panel with OK (1) or Cancel (0): a script's ok or
    // cancel, the window's close button. (The bar's buttons and Enter close
    // it through the input above.)
    void answer(int32_t outcome);

    // The topmost control that is not hidden at (x, y), or null.
    Control *controlAt(int x, int y);
    // The index-th control whose label, blanks trimmed, is label.
    Control *find(std::string_view label, int index);
    const BarButton *findBarButton(std::string_view label) const;
    // Places the bar's buttons below the client area as it is now.
    void layoutBar();
    // The labels there are, for a message: each once, blanks trimmed, with
    // how many controls share it when more than one, then the bar's.
    std::string labelsText() const;
    // A control is going away: forget every reference to it.
    void forget(Control *control);

  private:
    void heard(const tintaro::host::toolkit::InputEvent &event) {
        if (owner != nullptr) owner->heard(*this, event);
    }
    void setFocus(Control *control, int part);
    void focusNext(bool backwards);
    void paintBar(tintaro::host::toolkit::Painter &painter);
    void paintTooltip(tintaro::host::toolkit::Painter &painter);

    tintaro::host::toolkit::CairoBackend surface_;
    tintaro::host::toolkit::DrawBackend *redirected_ = nullptr;
    bool painting_ = false;
    Control *focus_ = nullptr;
    Control *captured_ = nullptr; // has the mouse between press and release
    Control *overlay_ = nullptr;  // its list is open
    Control *hovered_ = nullptr;  // under the resting pointer
    int pressedBar_ = -1;
    Modifiers held_;
};

namespace tintaro::host::toolkit {

using Panel = ::PanelRecord;

// A list of quoted entries for an error message ("a", "b", ...), cut after a
// whole entry with ", ..." when too long for one readable line.
std::string boundedList(std::string text);

} // namespace tintaro::host::toolkit
