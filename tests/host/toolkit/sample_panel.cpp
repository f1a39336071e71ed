/*
 * Builds a panel with one control of each type through the service table and runs scripts on it in
 * a session all these tests share. The constructor hooks each control to logEvent(), which appends
 * to the log behind events() and then calls the observer in eventHeard(). openWithScript() parses
 * the steps, opens the panel, and takes the script out again once the panel has closed. The
 * session, its client, the log and the handle that drawCanvas() draws on are process-wide, so a
 * test has to clear what it sets. The read and write helpers go through a control's own get and
 * set slots.
 */
#include "tests/host/toolkit/sample_panel.h"

#include <gtest/gtest.h>

#include "host/toolkit/toolkit.h"
#include "tests/support/envelopes.h"

namespace tintaro::test {

// Made on first use. session() asks for it while constructing its own static, so the client is
// complete first and is destroyed after the session that points to it.
TestClient &client() {
    static TestClient instance;
    return instance;
}

host::toolkit::Session &session() {
    static host::toolkit::Session instance({}, &client());
    // Declared after the session, so it is destroyed before it. Being static, it serves the
    // session into the test host once, on the first call.
    static const host::toolkit::Served served(testHost(), instance);
    return instance;
}

void observeOpen(std::function<void(PanelHandle)> observer) {
    client().onOpen = std::move(observer);
}

host::Result<void> useScript(std::string_view text, const std::string &name) {
    host::Result<std::unique_ptr<host::toolkit::FrontEnd>> script =
        host::toolkit::scriptFrontEnd(text, name);
    // A parse error returns before the session is touched, so the front end it had stays in use.
    if (!script) return script.error();
    return session().use(std::move(*script));
}

host::Result<void> useScriptFile(const std::string &path) {
    host::Result<std::unique_ptr<host::toolkit::FrontEnd>> script =
        host::toolkit::scriptFileFrontEnd(path);
    if (!script) return script.error();
    return session().use(std::move(*script));
}

namespace {

using namespace tintaro::host;

// The item lists carry no count; the null at the end marks where they stop.
const char *const tabItems[] = {"One", "Two", "Three", nullptr};
const char *const choiceItems[] = {"Left", "Right", nullptr};
const char *const popupItems[] = {"Red", "Green", "Blue", nullptr};

void logEvent(PanelControl *control, void *userData) {
    // The event is logged before the observer is called, so the observer already finds it as the
    // last entry.
    events().push_back({control, userData});
    if (const auto &hear = eventHeard()) hear(control);
}

// The sample being drawn (one at a time), as the module keeps its panel.
PanelHandle samplePanelHandle = nullptr;

void drawCanvas(PanelControl *control) {
    // The place is asked of the control at drawing time, and the 32 x 64 size matches the area
    // that the constructor gives the canvas.
    tintaro::test::session().services().drawRgbBox(samplePanelHandle, SamplePanel::canvasR,
                                                   SamplePanel::canvasG, SamplePanel::canvasB,
                                                   areaX(control), areaY(control), 32, 64);
}

PanelControl *add(PanelServices &services, PanelHandle panel, const char *type, ControlDesc desc,
                  const char *label, int x, int y) {
    PanelControl *control = services.addControl(panel, type, &desc, label);
    EXPECT_NE(control, nullptr) << type;
    // One record serves the three calls, as x, y and the callback all travel as integers. The
    // function's address is cast to intptr_t to fit.
    ControlValue value{valueKindInteger, {}};
    value.value.integer = x;
    control->set(control, tagX, &value);
    value.value.integer = y;
    control->set(control, tagY, &value);
    value.value.integer = reinterpret_cast<intptr_t>(&logEvent);
    control->set(control, tagEventCallback, &value);
    return control;
}

ControlDesc desc(int32_t kind, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0) {
    ControlDesc made{};
    made.kind = kind;
    made.param[0].number = a;
    made.param[1].number = b;
    made.param[2].number = c;
    return made;
}

ControlDesc choiceDesc(const char *const *items) {
    ControlDesc made{};
    made.kind = controlKindChoice;
    // The item list goes in the second parameter; the first stays zero.
    made.param[1].pointer = items;
    return made;
}

} // namespace

std::vector<Event> &events() {
    static std::vector<Event> log;
    return log;
}

void clearEvents() { events().clear(); }

std::function<void(PanelControl *)> &eventHeard() {
    static std::function<void(PanelControl *)> hear;
    return hear;
}

SamplePanel::SamplePanel() : services(tintaro::test::session().services()) {
    panel = services.create("Sample", &services);
    // Set before the panel can be opened, because drawCanvas() gets a control and has no other way
    // to the panel.
    samplePanelHandle = panel;
    tabs = add(services, panel, "TabChoiceControl", choiceDesc(tabItems), "", 10, 5);
    choice = add(services, panel, "ChoiceControl", choiceDesc(choiceItems), "Mode ", 10, 32);
    popup = add(services, panel, "PopupControl", choiceDesc(popupItems), "Pick ", 10, 56);
    check = add(services, panel, "BoolControl", desc(controlKindBool), "Check ", 10, 80);
    toggle = add(services, panel, "BoolButtonControl", desc(controlKindBool), "Toggle", 200, 80);
    button = add(services, panel, "ButtonControl", desc(controlKindArea, 60, 0), "Push", 280, 80);
    slider = add(services, panel, "MiniSliderControl", desc(controlKindRange, 80, 0, 100), "Level ",
                 10, 104);
    real = add(services, panel, "FloatControl", desc(controlKindFloat), "Real ", 10, 128);
    rgb = add(services, panel, "MiniRGBControl", desc(controlKindInt3), "", 10, 152);
    hsv = add(services, panel, "MiniHSVControl", desc(controlKindInt3), "", 150, 152);
    info = add(services, panel, "InfoControl", desc(controlKindText, 12), "Info ", 10, 176);
    canvas = add(services, panel, "CanvasControl", desc(controlKindArea, 32, 64), "", 320, 110);
    file = add(services, panel, "FileButtonControl", desc(controlKindText, 60), "File", 10, 200);
    text = add(services, panel, "StringControl", desc(controlKindText, 20), "Name ", 100, 200);
    ControlValue value{valueKindInteger, {}};
    value.value.integer = reinterpret_cast<intptr_t>(&drawCanvas);
    canvas->set(canvas, tagDrawCallback, &value);
    const std::vector<PanelControl *> controls = all();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        // The user data is the index in all() plus 1000: tabs has 1000 and text, the last of the
        // fourteen, 1013.
        value.value.integer = static_cast<intptr_t>(1000 + i);
        controls[i]->set(controls[i], tagUserData, &value);
    }
    int32_t width = 400, height = 230;
    // The attribute is passed by address, so width and height must be variables.
    services.setAttribute(panel, panelWidth, &width);
    services.setAttribute(panel, panelHeight, &height);
    // Drops what earlier tests or the set-up above logged, so that a test counts from zero.
    clearEvents();
}

SamplePanel::~SamplePanel() {
    services.destroy(panel);
    samplePanelHandle = nullptr;
}

std::vector<PanelControl *> SamplePanel::all() const {
    // This order decides the user data given in the constructor, so moving a control here changes
    // its number.
    return {tabs, choice, popup, check, toggle, button, slider,
            real, rgb,    hsv,   info,  canvas, file,   text};
}

long long integerOf(PanelControl *control) {
    // The record starts zeroed and the control fills in the kind, so the check below shows that
    // the control really answered with an integer.
    ControlValue value{};
    control->get(control, tagValue, &value);
    EXPECT_EQ(value.kind, valueKindInteger);
    return value.value.integer;
}

double realOf(PanelControl *control) {
    ControlValue value{};
    control->get(control, tagValue, &value);
    EXPECT_EQ(value.kind, valueKindFloat);
    return value.value.real;
}

std::vector<int> tripleOf(PanelControl *control) {
    ControlValue value{};
    control->get(control, tagValue, &value);
    EXPECT_EQ(value.kind, valueKindInt3);
    return {value.value.triple[0], value.value.triple[1], value.value.triple[2]};
}

std::string textOf(PanelControl *control, int capacity) {
    // Eight bytes more than the control is told of, all 'x'. With a capacity of 256 the byte at
    // index 256 must still be 'x' afterwards, so the terminator has to fit within the capacity as
    // well.
    std::vector<char> buffer(static_cast<std::size_t>(capacity) + 8, 'x');
    ControlValue value{valueKindText, {}};
    value.value.text.buffer = buffer.data();
    // On the way in, the length is the room in the buffer, not the length of a text.
    value.value.text.length = capacity;
    control->get(control, tagValue, &value);
    EXPECT_EQ(value.kind, valueKindText);
    EXPECT_EQ(buffer[static_cast<std::size_t>(capacity)], 'x') << "wrote past the buffer";
    return buffer.data();
}

void setInteger(PanelControl *control, long long value) {
    ControlValue record{valueKindInteger, {}};
    record.value.integer = static_cast<intptr_t>(value);
    control->set(control, tagValue, &record);
}

void setReal(PanelControl *control, double value) {
    ControlValue record{valueKindFloat, {}};
    record.value.real = value;
    control->set(control, tagValue, &record);
}

void setTriple(PanelControl *control, int a, int b, int c) {
    ControlValue record{valueKindInt3, {}};
    record.value.triple[0] = a;
    record.value.triple[1] = b;
    record.value.triple[2] = c;
    control->set(control, tagValue, &record);
}

void setText(PanelControl *control, const std::string &text) {
    // The record takes a writable pointer, which a const string does not give. The copy lives
    // until set() has returned.
    std::string copy = text;
    ControlValue record{valueKindText, {}};
    record.value.text.buffer = copy.data();
    record.value.text.length = static_cast<int32_t>(copy.size());
    control->set(control, tagValue, &record);
}

namespace {

int tagOf(PanelControl *control, int32_t tag) {
    ControlValue value{};
    // The kind is not checked here, so this is for tags that answer with an integer.
    control->get(control, tag, &value);
    return static_cast<int>(value.value.integer);
}

} // namespace

int areaX(PanelControl *control) { return tagOf(control, tagAreaX); }
int areaY(PanelControl *control) { return tagOf(control, tagAreaY); }
int labelWidth(PanelControl *control) { return tagOf(control, tagLabelWidth); }

int32_t openWithScript(PanelHandle panel, const std::string &script) {
    const Result<void> used = tintaro::test::useScript(script, "test");
    EXPECT_TRUE(used) << describe(used.error());
    const int32_t result = tintaro::test::session().services().open(panel, 7);
    // Taken out even after a failed run, so that a later open() does not meet a used script. The
    // outcome can still be read from lastRun().
    EXPECT_TRUE(tintaro::test::session().use(nullptr));
    return result;
}

} // namespace tintaro::test
