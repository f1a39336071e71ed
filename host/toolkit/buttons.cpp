// Check boxes, toggle and push buttons, the file button, and the canvas.
#include <algorithm>
#include <optional>

#include "host/toolkit/control_types.h"
#include "host/toolkit/controls.h"
#include "host/toolkit/file_requester.h"
#include "host/toolkit/panel.h"

namespace tintaro::host::toolkit {

namespace {

constexpr int checkSize = 13;

class BoolControl final : public Control {
  public:
    BoolControl(Panel &panel, std::string label)
        : Control(panel, "BoolControl", std::move(label)) {}
    // The label toggles the box too.
    Rect hitBox() const override { return bounds(); }
    void press(int, int, int) override {
        value_ = !value_;
        notify();
    }

  protected:
    int areaWidth() const override { return checkSize + 1; }
    void paintArea(Painter &painter, bool ghosted) override {
        const Rect a = area();
        const Rect box{a.x, a.y + (a.height - checkSize) / 2, checkSize, checkSize};
        painter.well(box, ghosted, false);
        if (!value_) return;
        const Rgb ink = ghosted ? theme().ghost : theme().accent;
        // A tick: down to the lower third, then up to the top right.
        for (int i = 0; i < 3; ++i) {
            painter.line(ink, box.x + 3, box.y + 6 + i - 1, box.x + 5, box.y + 8 + i - 1);
            painter.line(ink, box.x + 5, box.y + 8 + i - 1, box.x + 10, box.y + 3 + i - 1);
        }
    }
    void readValue(ControlValue &value) const override { putInteger(value, value_ ? 1 : 0); }
    void writeValue(const ControlValue &value) override { value_ = flagOf(value, value_); }

  private:
    bool value_ = false;
};

// A button with its label inside: pressed while the mouse holds it, acting
// on a release inside it.
class ButtonBase : public Control {
  public:
    ButtonBase(Panel &panel, std::string type, std::string label, int width, int height)
        : Control(panel, std::move(type), std::move(label)) {
        width_ = width > 0 ? width : labelWidth() + 16;
        height_ = height > 0 ? height : controlHeight;
    }
    void press(int, int, int) override {
        held_ = true;
        changed();
    }
    void drag(int px, int py) override {
        const bool inside = area().contains(px, py);
        if (inside != held_) {
            held_ = inside;
            changed();
        }
    }
    void release(int px, int py) override {
        held_ = false;
        changed();
        if (area().contains(px, py)) clicked();
    }

  protected:
    virtual void clicked() = 0;
    virtual bool lit() const { return held_; }
    bool labelInside() const override { return true; }
    int areaWidth() const override { return width_; }
    int areaHeight() const override { return height_; }
    void paintArea(Painter &painter, bool ghosted) override {
        const Rect a = area();
        painter.button(a, lit(), ghosted);
        const Rgb ink = ghosted ? theme().ghost : lit() ? theme().accentText : theme().text;
        painter.textCentred(label(), ink, a);
    }

  private:
    int width_, height_;
    bool held_ = false;
};

class ButtonControl final : public ButtonBase {
  public:
    ButtonControl(Panel &panel, std::string label, int width, int height)
        : ButtonBase(panel, "ButtonControl", std::move(label), width, height) {}

  protected:
    void clicked() override { notify(); }
};

class BoolButtonControl final : public ButtonBase {
  public:
    BoolButtonControl(Panel &panel, std::string label, int width, int height)
        : ButtonBase(panel, "BoolButtonControl", std::move(label), width, height) {}

  protected:
    void clicked() override {
        value_ = !value_;
        notify();
    }
    bool lit() const override { return value_ != ButtonBase::lit(); }
    void readValue(ControlValue &value) const override { putInteger(value, value_ ? 1 : 0); }
    void writeValue(const ControlValue &value) override { value_ = flagOf(value, value_); }

  private:
    bool value_ = false;
};

class FileButtonControl final : public ButtonBase {
  public:
    FileButtonControl(Panel &panel, std::string label, int width)
        : ButtonBase(panel, "FileButtonControl", std::move(label), width, 0) {}

  protected:
    void clicked() override {
        std::optional<std::string> chosen = requestFile(panel(), trimmed(label()), path_);
        if (!chosen) return;
        path_ = std::move(*chosen);
        notify();
    }
    void readValue(ControlValue &value) const override { putText(value, path_); }
    void writeValue(const ControlValue &value) override {
        if (value.kind == valueKindText) path_ = textOf(value);
    }

  private:
    std::string path_;
};

class CanvasControl final : public Control {
  public:
    CanvasControl(Panel &panel, std::string label, int width, int height)
        : Control(panel, "CanvasControl", std::move(label)), width_(std::max(width, 1)),
          height_(std::max(height, 1)) {}
    void press(int, int, int) override { notify(); }

  protected:
    int areaWidth() const override { return width_; }
    int areaHeight() const override { return height_; }
    void paintArea(Painter &painter, bool ghosted) override {
        const Rect a = area();
        painter.border(0, {a.x - 1, a.y - 1, a.width + 2, a.height + 2});
        if (canvasCallback != nullptr) canvasCallback(handle());
        // The module draws it the same either way; ghosted, it is veiled.
        if (ghosted) painter.backend().shade(theme().background, a, 160);
    }

  private:
    int width_, height_;
};

} // namespace

std::unique_ptr<Control> makeButton(Panel &panel, std::string_view type, std::string label,
                                    int width, int height) {
    if (type == "BoolControl") return std::make_unique<BoolControl>(panel, std::move(label));
    if (type == "BoolButtonControl")
        return std::make_unique<BoolButtonControl>(panel, std::move(label), width, height);
    if (type == "FileButtonControl")
        return std::make_unique<FileButtonControl>(panel, std::move(label), width);
    return std::make_unique<ButtonControl>(panel, std::move(label), width, height);
}

std::unique_ptr<Control> makeCanvas(Panel &panel, std::string label, int width, int height) {
    return std::make_unique<CanvasControl>(panel, std::move(label), width, height);
}

} // namespace tintaro::host::toolkit
