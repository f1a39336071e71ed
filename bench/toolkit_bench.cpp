// A full redraw of a settings-sized panel: 640 x 470, 50 controls of the
// kinds the settings panel uses, a 32 x 256 canvas drawn as 256 RGB boxes,
// and a panel draw callback with rules and texts. Dragging redraws this
// once per mouse move, so it should stay well under a frame.
//
// Also: scripted steps on that panel (a script may run thousands), and
// opening the envelope editor on envelopes of up to a million keys, the
// most a preset holds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "host/services/host_services.h"
#include "host/toolkit/envelope_editor.h"
#include "host/toolkit/toolkit.h"

namespace {

using namespace tintaro::host;

// The session the benchmarks' panels belong to.
toolkit::Session &session() {
    // Built on the first call, which the initialiser of services below makes before main runs.
    // That reference therefore never refers to an unbuilt session.
    static toolkit::Session instance;
    return instance;
}
PanelServices &services = session().services();

// False when the text gives no script or the session turns the front end down. The front end is
// moved into the session, so each run of a script has to make a new one.
bool useScript(std::string_view text) {
    Result<std::unique_ptr<toolkit::FrontEnd>> script = toolkit::scriptFrontEnd(text, "bench");
    return script && session().use(std::move(*script));
}
// Set by buildPanel. It is global because the canvas callback receives only its control, yet needs
// the panel to draw on.
PanelHandle panel = nullptr;

// The lists end in a null pointer because choice() hands over only the address, without a count.
const char *const channels[] = {"Color",        "Luminosity",   "Diffuse", "Specular",
                                "Reflectivity", "Transparency", nullptr};
const char *const modes[] = {"Normal", "Multiply", "Screen", "Overlay", nullptr};
const char *const roles[] = {"Master", "Slave", nullptr};

// Scratch space shared by areaOf, add and buildPanel: each use overwrites the last, so a result
// must be read out before the next call.
ControlValue value{};

int32_t areaOf(PanelControl *control, int32_t tag) {
    control->get(control, tag, &value);
    return static_cast<int32_t>(value.value.integer);
}

// Row g is one pixel high with red falling, green rising and blue cycling: g = 40 gives 215, 40
// and 280 & 255 = 24. Changing the colour on each row forces 256 separate box calls.
void drawGradient(PanelControl *canvas) {
    const int32_t x0 = areaOf(canvas, tagAreaX), y0 = areaOf(canvas, tagAreaY);
    for (int g = 0; g < 256; ++g)
        services.drawRgbBox(panel, 255 - g, g, (g * 7) & 255, x0, y0 + g, 32, 1);
    // A strip left of the canvas, 264 high from y0 - 4, so it reaches 4 pixels past the 256 rows
    // at both ends.
    services.drawBox(panel, 4098, x0 - 9, y0 - 4, 9, 264);
    // Vertical lines that grow as they move left make a solid arrowhead pointing right: d = 0 is
    // the tip at x0 - 4, and d = 4 runs from y0 + 96 to y0 + 104 at x0 - 8.
    for (int d = 0; d < 5; ++d)
        services.drawLine(panel, 4099, x0 - 4 - d, y0 + 100 - d, x0 - 4 - d, y0 + 100 + d);
}

void drawPanel(PanelHandle handle) {
    services.drawBorder(handle, 0, 0, 30, 640, 0);
    services.drawBorder(handle, 0, 0, 130, 640, 0);
    services.drawBorder(handle, 1, 175, 144, 370, 222);
    services.drawBorder(handle, 0, 90, 386, 550, 0);
    services.drawText(handle, "TNX Link", 4099, 548, 90);
    services.drawText(handle, "Position", 4099, 100, 155);
    services.drawText(handle, "Active", 4099, 570, 155);
}

// desc is a copy, so its address is good only until this returns; the arrays its params point to
// must live longer, as the static lists do. On return the shared value is still of integer kind.
PanelControl *add(const char *type, ControlDesc desc, const char *label, int x, int y) {
    PanelControl *control = services.addControl(panel, type, &desc, label);
    value.kind = valueKindInteger;
    value.value.integer = x;
    control->set(control, tagX, &value);
    value.value.integer = y;
    control->set(control, tagY, &value);
    return control;
}

// The width goes in the first param and the list in the second; a width of 0 is passed on as it
// is.
ControlDesc choice(const char *const *items, intptr_t width = 0) {
    ControlDesc desc{controlKindChoice, {}};
    desc.param[0].number = width;
    desc.param[1].pointer = items;
    return desc;
}

// The middle param is fixed at 0: range(80, 100) gives 80, 0, 100.
ControlDesc range(intptr_t width, intptr_t high) {
    return {controlKindRange, {{width}, {0}, {high}}};
}
ControlDesc area(intptr_t width, intptr_t height) {
    return {controlKindArea, {{width}, {height}, {}}};
}
constexpr ControlDesc flag{controlKindBool, {}};

// Makes a new panel on each call and leaves it in the global, so each benchmark that calls this
// destroys the panel when done.
void buildPanel() {
    panel = services.create("Tintaro", &services);
    // The cast hides the callback's type from the compiler, so a change to drawPanel's signature
    // would still build here and fail only when the toolkit calls it.
    services.setAttribute(panel, panelDrawCallback, reinterpret_cast<void *>(&drawPanel));
    add("TabChoiceControl", choice(channels), "", 10, 7);
    add("BoolButtonControl", flag, "Disable", 555, 1);
    add("PopupControl", choice(channels, 330), "Spectrum Source Channel  ", 60, 40);
    add("PopupControl", choice(modes, 330), "Composite Mode  ", 120, 60);
    add("MiniSliderControl", range(80, 100), "Sprctrum Opacity (%)  ", 90, 80);
    add("BoolControl", flag, "Invert  ", 8, 100);
    add("MiniSliderControl", range(80, 100), "Edge Opacity (%)  ", 110, 100);
    add("FloatControl", {controlKindFloat, {}}, "Edge Threshold", 340, 100);
    add("ChoiceControl", choice(roles), "", 520, 100);
    PanelControl *canvas = add("CanvasControl", area(32, 256), "", 30, 140);
    // The callback travels as an integer. The kind needs no setting, since add has just left it at
    // integer; another kind of value used in between would break this.
    value.value.integer = reinterpret_cast<intptr_t>(&drawGradient);
    canvas->set(canvas, tagDrawCallback, &value);
    add("ChoiceControl", choice(roles), "Color Mode", 360, 149);
    add("ChoiceControl", choice(roles), "Edit ", 190, 149);
    for (int x : {293, 293, 487})
        add("BoolButtonControl", flag, "E", x, x == 293 ? 80 : 100);
    PanelControl *info = add("InfoControl", {controlKindText, {{9}, {}, {}}}, "Key No.", 90, 390);
    char text[] = "1 / 3";
    // A value of its own, so that the shared one keeps its integer kind. The length 5 counts the
    // characters of "1 / 3" without the closing zero.
    ControlValue shown{valueKindText, {}};
    shown.value.text.buffer = text;
    shown.value.text.length = 5;
    info->set(info, tagValue, &shown);
    add("ButtonControl", area(30, 0), "<", 138, 410);
    add("ButtonControl", area(30, 0), ">", 168, 410);
    add("ButtonControl", area(60, 0), "Add Key", 180, 390);
    add("ButtonControl", area(60, 0), "Del Key", 240, 390);
    add("BoolButtonControl", area(120, 0), "Morph Envelope", 360, 390);
    add("BoolControl", flag, "Dynamic Morph", 500, 390);
    add("ButtonControl", area(60, 0), "Copy", 197, 410);
    add("ButtonControl", area(60, 0), "Paste", 255, 410);
    add("FileButtonControl", {controlKindText, {{60}, {}, {}}}, "Load", 360, 410);
    add("FileButtonControl", {controlKindText, {{60}, {}, {}}}, "Save", 420, 410);
    // 26 so far; four point rows of six bring it to 50.
    for (int i = 0; i < 4; ++i) {
        // The rows fall at y = 180, 210, 240 and 270.
        const int y = 180 + 30 * i;
        add("MiniSliderControl", range(20, 100), "", 80, y);
        add("MiniRGBControl", {controlKindInt3, {}}, "", 170, y);
        PanelControl *hsv = add("MiniHSVControl", {controlKindInt3, {}}, "", 170, y);
        // The HSV control has the same place as the RGB one, and the swatch and grey slider below
        // also start near it. All three are hidden, leaving the slider, RGB control and checkbox
        // of each row unhidden.
        hsv->draw(hsv, drawHide);
        add("BoolControl", flag, "", 570, y);
        PanelControl *swatch = add("CanvasControl", area(46, 15), "", 176, 181 + 30 * i);
        swatch->draw(swatch, drawHide);
        PanelControl *grey = add("MiniSliderControl", range(20, 255), "", 252, y);
        grey->draw(grey, drawHide);
    }
    int32_t width = 640, height = 470;
    services.setAttribute(panel, panelWidth, &width);
    services.setAttribute(panel, panelHeight, &height);
}

// The panel is built and destroyed outside the loop, so only the redraw is timed.
void BM_FullPanelRedraw(benchmark::State &state) {
    buildPanel();
    for (auto _ : state)
        session().redraw(panel);
    services.destroy(panel);
}
BENCHMARK(BM_FullPanelRedraw)->Unit(benchmark::kMillisecond);

// Toggles Invert back and forth; items per second are steps per second.
void BM_ScriptSteps(benchmark::State &state) {
    // One panel serves all iterations. With 2000 steps, even i gives 1000 clicks and odd i gives
    // 1000 tab keys.
    buildPanel();
    const int steps = 2000;
    std::string script;
    for (int i = 0; i < steps; ++i)
        script += i % 2 == 0 ? "click Invert\n" : "key tab\n";
    // Ends the script by closing the panel, so that open returns. It is not among the steps
    // counted below.
    script += "cancel\n";
    for (auto _ : state) {
        // The text is read anew on each pass inside the timed loop, so the reported rate includes
        // that work as well as the steps.
        if (!useScript(script)) state.SkipWithError("script refused");
        services.open(panel, 0);
    }
    state.SetItemsProcessed(state.iterations() * steps);
    services.destroy(panel);
    (void)session().use(nullptr);
}
BENCHMARK(BM_ScriptSteps)->Unit(benchmark::kMillisecond);

// Open, first drawing and Cancel of the envelope editor on an envelope of
// state.range(0) keys with a wavy curve.
void BM_EnvelopeEditorOpen(benchmark::State &state) {
    HostServices host;
    Envelopes &envelopes = host.envelopes;
    void *envelope = envelopes.create();
    // Keys lie a thirtieth of a second apart in rising time, with values from -10 to 10: 10000
    // keys span about 333 seconds.
    for (int64_t i = 0; i < state.range(0); ++i) {
        const double time = static_cast<double>(i) / 30;
        envelopes.addKey(envelope, {time, std::sin(time) * 10});
    }
    double value = 0;
    // The result is not used. Being ahead of the loop, this keeps whatever a first evaluation may
    // cost out of the timing.
    envelopes.evaluate(envelope, 0.5, &value);
    // The E buttons' way: the host edits its envelopes in the session's panels.
    const toolkit::Served served(host, session());
    EnvelopeDescriptor descriptor{nullptr, "Envelope", "Value", 0, 1.0f, {}};
    for (auto _ : state) {
        // The script's single step closes the editor as soon as it is up, so a pass has no editing
        // in it and the next one opens the same envelope.
        if (!useScript("cancel")) state.SkipWithError("script refused");
        benchmark::DoNotOptimize(envelopes.edit(envelope, &descriptor));
    }
    (void)session().use(nullptr);
    // The handle came from this host's create, so it goes back to the same service while host
    // still exists.
    envelopes.destroy(envelope);
}
// Each size is ten times the last, which shows how the cost of opening grows with the number of
// keys.
BENCHMARK(BM_EnvelopeEditorOpen)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
