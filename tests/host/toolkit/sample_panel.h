// A panel holding one control of every type, made through the table as the
// module makes its panel, and a log of the event callbacks it receives.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/panel_abi.h"
#include "host/image/png_writer.h"
#include "host/toolkit/toolkit.h"

namespace tintaro::test {

// Hears of every panel as it opens, for the tests that look at a dialog.
struct TestClient final : host::toolkit::Client {
    std::function<void(PanelHandle)> onOpen;
    void opened(host::toolkit::Panel &panel) override {
        if (onOpen) onOpen(&panel);
    }
};
// The session the panels of these tests belong to, served into testHost()
// from its first use, and its client.
host::toolkit::Session &session();
TestClient &client();
// The session shows its panels with the script from now on; it must parse.
host::Result<void> useScript(std::string_view text, const std::string &name);
host::Result<void> useScriptFile(const std::string &path);
// Every panel as it opens goes to observer (dialogs included); empty: no longer.
void observeOpen(std::function<void(PanelHandle)> observer);

struct Event {
    PanelControl *control;
    void *userData;
};
// Events since the last clearEvents(), oldest first.
std::vector<Event> &events();
void clearEvents();
// Called with each event's control as the module hears it (empty: nobody).
std::function<void(PanelControl *)> &eventHeard();

struct SamplePanel {
    SamplePanel();
    ~SamplePanel();
    SamplePanel(const SamplePanel &) = delete;
    SamplePanel &operator=(const SamplePanel &) = delete;

    PanelServices &services;
    PanelHandle panel;
    PanelControl *tabs, *choice, *popup, *check, *toggle, *button, *slider, *real, *rgb, *hsv,
        *info, *canvas, *file, *text;
    // Each control's user data: its index in this list.
    std::vector<PanelControl *> all() const;
    static constexpr int canvasR = 10, canvasG = 200, canvasB = 30;
};

// Reading and writing control values through the control's slots.
long long integerOf(PanelControl *control);
double realOf(PanelControl *control);
std::vector<int> tripleOf(PanelControl *control);
std::string textOf(PanelControl *control, int capacity = 256);
void setInteger(PanelControl *control, long long value);
void setReal(PanelControl *control, double value);
void setTriple(PanelControl *control, int a, int b, int c);
void setText(PanelControl *control, const std::string &text);
// x, y of the control's drawing area and its label's width.
int areaX(PanelControl *control);
int areaY(PanelControl *control);
int labelWidth(PanelControl *control);

// Runs script on the next open() of panel and returns its result; the
// script must parse.
int32_t openWithScript(PanelHandle panel, const std::string &script);

} // namespace tintaro::test
