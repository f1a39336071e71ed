// A recording stand-in for the "LWPanelServices" table, for white-box tests
// of the panel's handlers: controls keep their values, callbacks and every
// draw mode they were given; the drawing operations go to the tests' drawing
// recorder; open() runs a session the test supplies.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/panel_abi.h"
#include "tests/support/drawing_recorder.h"

namespace tintaro::test {

struct FakeControl : PanelControl {
    std::string type, label;
    ControlDesc desc{};
    int32_t x = 0, y = 0;
    intptr_t integer = 0;
    double real = 0;
    int32_t triple[3] = {};
    std::string text;
    ControlEventCallback onEvent = nullptr;
    CanvasDrawCallback onDraw = nullptr;
    void *userData = nullptr;
    bool userDataSet = false;
    std::vector<int32_t> modes;    // every draw call, oldest first
    int32_t lastShownMode() const; // the last mode other than refresh; -1 for none

    // Sets the value as the user would and calls the event callback.
    void fire(intptr_t value);
    void fireTriple(int32_t a, int32_t b, int32_t c);
    void fireText(const std::string &value);
    void fireReal(double value);
};

using test::DrawOp;

// Label widths: six pixels per character, as the recorder measures.
inline constexpr int32_t fakeCharWidth = test::DrawingRecorder::charWidth;

class FakeToolkit {
  public:
    FakeToolkit();
    ~FakeToolkit();

    PanelServices &table() { return table_; }
    // Runs inside open(); its result is open()'s. Without one, open() cancels.
    std::function<int32_t()> session;
    bool refuseCreate = false;
    std::string refuseType; // addControl answers null for this type name

    // The open panel's state (valid from create to destroy).
    bool panelAlive() const { return alive_; }
    int panelsCreated() const { return created_; }
    std::string title;
    int32_t width = 0, height = 0;
    PanelDrawCallback panelDraw = nullptr;
    std::vector<std::unique_ptr<FakeControl>> controls;
    test::DrawingRecorder drawing;
    std::vector<DrawOp> &ops = drawing.ops;

    // The index-th control with this label (blanks kept as given).
    FakeControl &control(const std::string &label, int index = 0);
    // The index-th control of this type.
    FakeControl &ofType(const std::string &type, int index = 0);

    static FakeToolkit *current;

  private:
    PanelServices table_{};
    bool alive_ = false;
    int created_ = 0;
};

} // namespace tintaro::test
