// A program that opens a toolkit panel in a real SDL2 window, for the window
// test: it prints where its controls are, then the events and values that
// arrive and the result of open().
//
//   window_probe            a panel of a few controls
//   window_probe envelope   the envelope editor on an envelope of two keys
//   window_probe scale2     the panel at 2x (autoscale: at the toolkit's choice)
//   window_probe colour     a colour triple and a slider with a meter showing it
//
// Output lines:  at NAME X Y        as the window opens (panel coordinates)
//                event NAME DATA    each event callback, with its user data
//                value NAME VALUE   after the window closed
//                keys N             the envelope's keys after the editor closed
//                at NAME X Y        also as the colour dialog opens (its own coordinates)
//                result R
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/services/host_services.h"
#include "host/toolkit/panel.h"
#include "host/toolkit/toolkit.h"

namespace {

using namespace tintaro::host;

// Says where the controls of each panel are as it opens.
struct Probe final : toolkit::Client {
    void (*onOpen)(PanelHandle) = nullptr;
    void opened(toolkit::Panel &opened) override {
        if (onOpen != nullptr) onOpen(&opened);
    }
} probe;
toolkit::Session *session = nullptr; // made by main
PanelHandle panel = nullptr;
PanelControl *toggle = nullptr, *level = nullptr, *threshold = nullptr, *swatch = nullptr,
             *colour = nullptr, *meter = nullptr;

const char *nameOf(PanelControl *control) {
    return control == toggle      ? "toggle"
           : control == level     ? "level"
           : control == threshold ? "threshold"
           : control == colour    ? "colour"
                                  : "?";
}

void onEvent(PanelControl *control, void *data) {
    std::printf("event %s %ld\n", nameOf(control),
                static_cast<long>(reinterpret_cast<intptr_t>(data)));
    std::fflush(stdout);
}

ControlValue value{};

long long integerOf(PanelControl *control) {
    control->get(control, tagValue, &value);
    return value.value.integer;
}

// The swatch shows blue, or red while the toggle is on.
void drawSwatch(PanelControl *control) {
    control->get(control, tagAreaX, &value);
    const int32_t x = static_cast<int32_t>(value.value.integer);
    control->get(control, tagAreaY, &value);
    const int32_t y = static_cast<int32_t>(value.value.integer);
    const bool on = integerOf(toggle) != 0;
    session->services().drawRgbBox(panel, on ? 255 : 0, 0, on ? 0 : 255, x, y, 40, 40);
}

void set(PanelControl *control, int32_t tag, intptr_t word) {
    ControlValue record{valueKindInteger, {}};
    record.value.integer = word;
    control->set(control, tag, &record);
}

PanelControl *add(const char *type, ControlDesc desc, const char *label, int x, int y,
                  intptr_t data) {
    PanelControl *control = session->services().addControl(panel, type, &desc, label);
    set(control, tagX, x);
    set(control, tagY, y);
    set(control, tagEventCallback, reinterpret_cast<intptr_t>(&onEvent));
    set(control, tagUserData, data);
    return control;
}

void printAt(const char *name, toolkit::Rect box) {
    std::printf("at %s %d %d\n", name, box.x + box.width / 2, box.y + box.height / 2);
}

// The editor's graph (a spot away from the keys) and its bar buttons.
void printEditorLayout(PanelHandle editor) {
    session->redraw(editor);
    const toolkit::Control *graph = editor->find("Curve", 0);
    const toolkit::Rect area = graph->area();
    printAt("curve", {area.x + area.width / 2, area.bottom() - 20, 0, 0});
    for (const char *name : {"Remove", "OK", "Cancel"})
        printAt(name, editor->findBarButton(name)->box);
    std::fflush(stdout);
}

// A grey of twice the level, so that the screen shows the slider's value.
void drawMeter(PanelControl *control) {
    control->get(control, tagAreaX, &value);
    const int32_t x = static_cast<int32_t>(value.value.integer);
    control->get(control, tagAreaY, &value);
    const int32_t y = static_cast<int32_t>(value.value.integer);
    const auto grey = static_cast<int32_t>(2 * integerOf(level));
    session->services().drawRgbBox(panel, grey, grey, grey, x, y, 30, 30);
}

// The dialog's swatches, the field's top left corner (hue 0, full
// saturation) and its OK.
void printDialogLayout(PanelHandle dialog) {
    if (dialog == panel) return;
    session->redraw(dialog);
    printAt("old", dialog->find("Old", 0)->area());
    printAt("new", dialog->find("New", 0)->area());
    const toolkit::Rect field = dialog->find("Hue/Saturation", 0)->area();
    printAt("hue", {field.x, field.y, 1, 1});
    printAt("dialog-ok", dialog->findBarButton("OK")->box);
    std::fflush(stdout);
}

int editColour() {
    panel = session->services().create("Window Probe", &session->services());
    colour = add("MiniRGBControl", {controlKindInt3, {}}, "Colour ", 20, 20, 81);
    level = add("MiniSliderControl", {controlKindRange, {{80}, {0}, {100}}}, "Level ", 20, 50, 78);
    meter = add("CanvasControl", {controlKindArea, {{30}, {30}, {}}}, "", 200, 20, 82);
    set(meter, tagDrawCallback, reinterpret_cast<intptr_t>(&drawMeter));
    set(level, tagValue, 10);
    ControlValue rgb{valueKindInt3, {}};
    rgb.value.triple[0] = 255;
    rgb.value.triple[1] = 128;
    rgb.value.triple[2] = 0;
    colour->set(colour, tagValue, &rgb);
    int32_t width = 300, height = 90;
    session->services().setAttribute(panel, panelWidth, &width);
    session->services().setAttribute(panel, panelHeight, &height);
    session->redraw(panel);
    using toolkit::Control;
    printAt("colour", Control::from(colour)->itemBox(0));
    printAt("level", Control::from(level)->itemBox(0));
    printAt("meter", Control::from(meter)->area());
    std::fflush(stdout);
    probe.onOpen = printDialogLayout;
    const int32_t result = session->services().open(panel, 7);
    colour->get(colour, tagValue, &rgb);
    std::printf("value colour %d %d %d\n", rgb.value.triple[0], rgb.value.triple[1],
                rgb.value.triple[2]);
    std::printf("value level %lld\n", integerOf(level));
    std::printf("result %d\n", result);
    if (session->lastRun().error) std::printf("error %s\n", session->lastRun().reason().c_str());
    session->services().destroy(panel);
    return 0;
}

// Through the host's envelope service, as the module's E buttons edit.
int editEnvelope(HostServices &host) {
    Envelopes &envelopes = host.envelopes;
    void *envelope = envelopes.create();
    envelopes.addKey(envelope, {0, 0});
    envelopes.addKey(envelope, {1, 10});
    EnvelopeDescriptor descriptor{nullptr, "Envelope: Edge Opacity", "Edge Opacity", 0, 100.0f, {}};
    probe.onOpen = printEditorLayout;
    const int32_t result = envelopes.edit(envelope, &descriptor);
    std::printf("keys %d\n", static_cast<EnvelopeRecord *>(envelope)->keyCount);
    std::printf("result %d\n", result);
    if (session->lastRun().error) std::printf("error %s\n", session->lastRun().reason().c_str());
    envelopes.destroy(envelope);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    Result<std::unique_ptr<toolkit::FrontEnd>> window = toolkit::windowFrontEnd();
    if (!window) {
        std::fprintf(stderr, "window_probe: %s\n", describe(window.error()).c_str());
        return 2;
    }
    // At 1x unless asked: "scale2" for 2x, "autoscale" for the toolkit's choice.
    const std::string mode = argc > 1 ? argv[1] : "";
    toolkit::Session windows({{},
                              mode == "scale2"      ? 2
                              : mode == "autoscale" ? 0
                                                    : 1,
                              {}},
                             &probe, std::move(*window));
    HostServices host;
    const toolkit::Served served(host, windows);
    session = &windows;
    if (mode == "envelope") return editEnvelope(host);
    if (mode == "colour") return editColour();
    panel = session->services().create("Window Probe", &session->services());
    toggle = add("BoolButtonControl", {controlKindBool, {}}, "Toggle", 20, 20, 77);
    level = add("MiniSliderControl", {controlKindRange, {{80}, {0}, {100}}}, "Level ", 20, 50, 78);
    threshold = add("FloatControl", {controlKindFloat, {}}, "Threshold ", 20, 80, 79);
    swatch = add("CanvasControl", {controlKindArea, {{40}, {40}, {}}}, "", 200, 20, 80);
    set(swatch, tagDrawCallback, reinterpret_cast<intptr_t>(&drawSwatch));
    set(level, tagValue, 10);
    int32_t width = 300, height = 120;
    session->services().setAttribute(panel, panelWidth, &width);
    session->services().setAttribute(panel, panelHeight, &height);

    session->redraw(panel); // lays out the bar
    using toolkit::Control;
    printAt("toggle", Control::from(toggle)->area());
    printAt("level", Control::from(level)->itemBox(0));
    printAt("threshold", Control::from(threshold)->area());
    printAt("swatch", Control::from(swatch)->area());
    printAt("ok", panel->bar[0].box);
    printAt("cancel", panel->bar[1].box);
    std::fflush(stdout);

    const int32_t result = session->services().open(panel, 7);
    std::printf("value toggle %lld\n", integerOf(toggle));
    std::printf("value level %lld\n", integerOf(level));
    threshold->get(threshold, tagValue, &value);
    std::printf("value threshold %g\n", value.value.real);
    std::printf("result %d\n", result);
    if (session->lastRun().error) std::printf("error %s\n", session->lastRun().reason().c_str());
    session->services().destroy(panel);
    return 0;
}
