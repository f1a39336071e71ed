// The control types, by the names the module asks for:
//
//   TabChoiceControl   a row of tabs             integer: index of the item
//   ChoiceControl      a row of radio buttons    integer: index of the item
//   PopupControl       a button opening a list   integer: index of the item
//   BoolControl        a check box               integer: 0 or 1
//   BoolButtonControl  a toggle button           integer: 0 or 1
//   ButtonControl      a push button             no value (reads as 0)
//   MiniSliderControl  number field and slider   integer, clamped to its range
//   FloatControl       a real-number field       real; text that is no number is refused
//   MiniRGBControl,    three fields 0..255       three integers, each clamped
//   MiniHSVControl
//   InfoControl        read-only text            text (an integer is shown as a number)
//   StringControl      an editable text field    text
//   CanvasControl      a drawing area            no value; its draw callback draws it
//   FileButtonControl  a button opening a file   text: the path
//                      requester
//
// Creation parameters (ControlDesc): choices take the width in pixels (0:
// as wide as the items; tabs and radio buttons are never narrower than
// their items) and the item list; MiniSlider the width of the whole control
// (drawn 10 pixels narrower, at least 48) and the range (a reversed range is
// swapped); buttons made with kind 19 take width and height in pixels (0:
// fit the label); FileButton and Info take a width (pixels for the button,
// characters for the text); a canvas takes its width and height. Buttons
// draw their label inside; every other control draws it at its x, with its
// drawing area starting right after the label.
//
// Choices, check boxes and toggles tell the module on the press that
// changes them; buttons on a release inside them; fields when typed text is
// accepted (Enter, Tab or a click elsewhere) and at every step of a drag.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/toolkit/control.h"

namespace tintaro::host::toolkit {

// A control of the named type, or null for an unknown name.
std::unique_ptr<Control> makeControl(Panel &panel, std::string_view type, const ControlDesc &desc,
                                     std::string label);

// The items of a NULL-terminated list, at most 256 of them.
std::vector<std::string> itemsOf(const void *list);

// Fields the user types into; parts are the fields of the control.
class FieldControl : public Control {
  public:
    using Control::Control;
    bool focusable() const override { return visibility == Visibility::shown; }
    void beginEdit(int part) override;
    bool editing() const override { return editPart_ >= 0; }
    void endEdit(bool keep) override;
    bool key(Key key) override;
    void typeText(std::string_view text) override;
    int itemCount() const override { return fieldCount(); }
    Rect itemBox(int part) const override { return fieldBox(part); }
    void press(int px, int py, int clicks) override;
    void drag(int px, int py) override;
    void release(int px, int py) override;
    // The text being typed, for tests and the painter.
    const std::string &editText() const { return edit_; }

  protected:
    virtual int fieldCount() const { return 1; }
    virtual Rect fieldBox(int part) const;
    virtual bool typable(int) const { return true; }
    virtual std::string fieldText(int part) const = 0;
    // Stores typed text; false when it is refused (the value stays).
    virtual bool storeField(int part, const std::string &text) = 0;
    // A drag of dx pixels from the press; true when the value changed.
    virtual bool dragField(int, int, int) { return false; }
    virtual void pressField(int, int) {}
    void paintFields(Painter &painter, bool ghosted);
    int partAt(int px, int py) const;

  private:
    int editPart_ = -1;
    std::string edit_;
    std::size_t caret_ = 0;
    bool fresh_ = false; // the first keystroke replaces the whole text
    int pressPart_ = -1, pressX_ = 0;
    bool dragged_ = false;
};

// An editable line of text.
class StringControl : public FieldControl {
  public:
    StringControl(Panel &panel, std::string label, int characters);
    const std::string &text() const { return text_; }
    void setText(std::string text);

  protected:
    int areaWidth() const override { return width_; }
    void paintArea(Painter &painter, bool ghosted) override { paintFields(painter, ghosted); }
    std::string fieldText(int) const override { return text_; }
    bool storeField(int, const std::string &text) override;
    void readValue(ControlValue &value) const override;
    void writeValue(const ControlValue &value) override;

  private:
    int width_;
    std::string text_;
};

// A real number in a text field.
class FloatControl : public FieldControl {
  public:
    FloatControl(Panel &panel, std::string label, int width);
    double number() const { return value_; }
    void setNumber(double value);

  protected:
    int areaWidth() const override { return width_; }
    void paintArea(Painter &painter, bool ghosted) override { paintFields(painter, ghosted); }
    std::string fieldText(int) const override;
    bool storeField(int, const std::string &text) override;
    void readValue(ControlValue &value) const override;
    void writeValue(const ControlValue &value) override;

  private:
    int width_;
    double value_ = 0;
};

// One item of a list, picked from a popup.
class PopupControl : public Control {
  public:
    PopupControl(Panel &panel, std::string label, std::vector<std::string> items, int width);
    int selected() const { return value_; }
    void select(int index);
    bool opensList() const override { return true; }
    void press(int px, int py, int clicks) override;
    Rect overlayBox() const override;
    void paintOverlay(Painter &painter) override;
    void pressOverlay(int px, int py) override;
    void closeOverlay() override { open_ = false; }
    // Up and Down move the highlight, Enter picks it.
    bool overlayKey(Key key) override;
    int itemCount() const override { return static_cast<int>(items_.size()); }
    Rect itemBox(int index) const override;

  protected:
    int areaWidth() const override { return width_; }
    void paintArea(Painter &painter, bool ghosted) override;
    void readValue(ControlValue &value) const override;
    void writeValue(const ControlValue &value) override;

  private:
    std::vector<std::string> items_;
    int width_ = 0;
    int value_ = 0;
    int highlight_ = 0;
    bool open_ = false;
};

// Rows to pick from, with scroll arrows when they do not all fit.
class ListControl : public Control {
  public:
    ListControl(Panel &panel, std::string label, int width, int rows);
    void setItems(std::vector<std::string> items);
    const std::vector<std::string> &items() const { return items_; }
    int selected() const { return selected_; }
    // The last press was the second of a double click.
    bool activated() const { return activated_; }
    void press(int px, int py, int clicks) override;
    int itemCount() const override { return static_cast<int>(items_.size()); }
    // Scrolls the row into view first.
    Rect itemBox(int index) const override;
    void scroll(int rows);
    void wheel(int rows) override { scroll(rows); }

    static constexpr int rowHeight = 16;

  protected:
    int areaWidth() const override { return width_; }
    int areaHeight() const override { return rows_ * rowHeight + 2; }
    void paintArea(Painter &painter, bool ghosted) override;
    void readValue(ControlValue &value) const override;
    void writeValue(const ControlValue &value) override;

  private:
    int width_, rows_;
    std::vector<std::string> items_;
    int selected_ = -1;
    mutable int top_ = 0;
    bool activated_ = false;
};

// A number field with a small slider beside it.
class MiniSliderControl : public FieldControl {
  public:
    MiniSliderControl(Panel &panel, std::string label, int width, int low, int high);
    int number() const { return value_; }
    static constexpr int numberWidth = 34;

  protected:
    int areaWidth() const override { return width_; }
    int fieldCount() const override { return 2; } // the number, the slider
    Rect fieldBox(int part) const override;
    bool typable(int part) const override { return part == 0; }
    std::string fieldText(int part) const override;
    bool storeField(int part, const std::string &text) override;
    void pressField(int part, int px) override;
    bool dragField(int part, int dx, int px) override;
    void paintArea(Painter &painter, bool ghosted) override;
    void readValue(ControlValue &value) const override;
    void writeValue(const ControlValue &value) override;

  private:
    int valueAtTrack(int px) const;
    int width_, low_, high_, value_;
    int dragStart_ = 0;
};

// Three integer fields 0..255 (RGB or HSV); a drag changes one by the pixel.
class TripleControl : public FieldControl {
  public:
    TripleControl(Panel &panel, std::string type, std::string label);
    static constexpr int fieldWidth = 32;

  protected:
    int areaWidth() const override { return 3 * fieldWidth + 4; }
    int fieldCount() const override { return 3; }
    Rect fieldBox(int part) const override;
    std::string fieldText(int part) const override;
    bool storeField(int part, const std::string &text) override;
    void pressField(int part, int px) override;
    bool dragField(int part, int dx, int px) override;
    void paintArea(Painter &painter, bool ghosted) override { paintFields(painter, ghosted); }
    void readValue(ControlValue &value) const override;
    void writeValue(const ControlValue &value) override;

  private:
    int values_[3] = {0, 0, 0};
    int dragStart_ = 0;
};

// Read-only text.
class InfoControl : public Control {
  public:
    InfoControl(Panel &panel, std::string label, int characters);

  protected:
    int areaWidth() const override { return width_; }
    void paintArea(Painter &painter, bool ghosted) override;
    void readValue(ControlValue &value) const override;
    void writeValue(const ControlValue &value) override;

  private:
    int width_;
    std::string text_;
};

} // namespace tintaro::host::toolkit
