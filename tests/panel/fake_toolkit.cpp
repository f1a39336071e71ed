/*
 * Replaces the host's panel toolkit with one that lives in memory: panel code calls through the
 * same table of functions, and each call is recorded instead of shown. Those functions carry no
 * context, so they reach their data through the static current pointer, which a FakeToolkit must
 * set before any of them runs. Opening the panel runs the test's session function, and its result
 * is taken as the user's answer. Within the session a test plays the user by firing controls,
 * which store a value and then call the handler the panel registered.
 */
#include "tests/panel/fake_toolkit.h"

#include <stdexcept>

namespace tintaro::test {

FakeToolkit *FakeToolkit::current = nullptr;

namespace {

// Has no null check, so a service function may run only while a FakeToolkit exists.
FakeToolkit &self() { return *FakeToolkit::current; }
// The downcast holds because addControl creates each control as a FakeControl.
FakeControl &of(PanelControl *control) { return *static_cast<FakeControl *>(control); }

struct PanelRecordTag {};
// The address of a static object serves as a handle that is non-null and stable. It is never read
// through, and one is enough because only one panel can be alive at a time.
PanelHandle theHandle() {
    static PanelRecordTag tag;
    return reinterpret_cast<PanelHandle>(&tag);
}

// Keeps the whole history, so tests can ask for the first mode as well as the latest.
void controlDraw(PanelControl *control, int32_t mode) { of(control).modes.push_back(mode); }

void controlGet(PanelControl *control, int32_t tag, ControlValue *value) {
    FakeControl &c = of(control);
    switch (tag) {
    case tagValue:
        if (value->kind == valueKindText) {
            const std::size_t room = static_cast<std::size_t>(value->value.text.length);
            // Without this, room - 1 would wrap round to a huge length and the terminator would be
            // written into a buffer with no space.
            if (room == 0) return;
            // The length counts the terminator, so a room of 4 turns "0 / 0" into "0 /" plus the
            // null.
            const std::string shown = c.text.substr(0, room - 1);
            shown.copy(value->value.text.buffer, shown.size());
            value->value.text.buffer[shown.size()] = '\0';
        } else if (value->kind == valueKindFloat) {
            value->value.real = c.real;
        } else if (value->kind == valueKindInt3) {
            for (int i = 0; i < 3; ++i)
                value->value.triple[i] = c.triple[i];
        } else {
            value->value.integer = c.integer;
        }
        break;
    case tagAreaX:
        // Nothing is laid out here: the area's position is simply the last one set, so any shift
        // for the label is left to the panel's code.
        value->value.integer = c.x;
        break;
    case tagAreaY:
        value->value.integer = c.y;
        break;
    case tagLabelWidth: {
        // Buttons and tabs draw their label inside: it takes no room left of them.
        const bool inside = c.type == "ButtonControl" || c.type == "BoolButtonControl" ||
                            c.type == "FileButtonControl" || c.type == "TabChoiceControl";
        value->value.integer = inside ? 0 : static_cast<intptr_t>(c.label.size()) * fakeCharWidth;
        break;
    }
    default:
        break;
    }
}

void controlSet(PanelControl *control, int32_t tag, const ControlValue *value) {
    FakeControl &c = of(control);
    switch (tag) {
    case tagX:
        c.x = static_cast<int32_t>(value->value.integer);
        break;
    case tagY:
        c.y = static_cast<int32_t>(value->value.integer);
        break;
    case tagValue:
        if (value->kind == valueKindText) {
            // When setting, the length is the number of characters to copy, and no terminator is
            // needed.
            c.text.assign(value->value.text.buffer,
                          static_cast<std::size_t>(value->value.text.length));
        } else if (value->kind == valueKindFloat) {
            c.real = value->value.real;
        } else if (value->kind == valueKindInt3) {
            for (int i = 0; i < 3; ++i)
                c.triple[i] = value->value.triple[i];
        } else {
            c.integer = value->value.integer;
        }
        break;
    case tagDrawCallback:
        // Callbacks and user data travel in the integer member of the value and are cast back to
        // their pointer types here.
        c.onDraw = reinterpret_cast<CanvasDrawCallback>(value->value.integer);
        break;
    case tagEventCallback:
        c.onEvent = reinterpret_cast<ControlEventCallback>(value->value.integer);
        break;
    case tagUserData:
        c.userData = reinterpret_cast<void *>(value->value.integer);
        c.userDataSet = true;
        break;
    default:
        break;
    }
}

PanelHandle create(const char *title, PanelServices *) {
    FakeToolkit &t = self();
    // A second panel is refused until the first is destroyed, which keeps the single handle
    // unambiguous.
    if (t.refuseCreate || t.panelAlive()) return nullptr;
    t.title = title;
    // Controls are dropped here and not on destroy, so a test can still inspect a closed panel.
    // References to them end with the next creation.
    t.controls.clear();
    t.ops.clear();
    t.panelDraw = nullptr;
    t.width = t.height = 0;
    return theHandle();
}

// With no session set the panel closes at once with 0, the same answer as Cancel.
int32_t open(PanelHandle, int32_t) { return self().session ? self().session() : 0; }

void getAttribute(PanelHandle, int32_t code, int32_t *out) {
    // Other codes leave the caller's variable as it was.
    if (code == panelWidth) *out = self().width;
}

void setAttribute(PanelHandle, int32_t code, void *value) {
    FakeToolkit &t = self();
    // The sizes arrive as pointers to integers, whereas the draw callback is itself the pointer
    // passed.
    if (code == panelWidth) t.width = *static_cast<int32_t *>(value);
    if (code == panelHeight) t.height = *static_cast<int32_t *>(value);
    if (code == panelDrawCallback) t.panelDraw = reinterpret_cast<PanelDrawCallback>(value);
}

PanelControl *addControl(PanelHandle, const char *type, const ControlDesc *desc,
                         const char *label) {
    FakeToolkit &t = self();
    if (t.refuseType == type) return nullptr;
    // Each control is allocated on its own, so the pointer returned stays valid when the vector
    // grows.
    auto control = std::make_unique<FakeControl>();
    control->draw = controlDraw;
    control->get = controlGet;
    control->set = controlSet;
    control->type = type;
    control->label = label;
    control->desc = *desc;
    t.controls.push_back(std::move(control));
    return t.controls.back().get();
}

} // namespace

// Searches backwards and skips refreshes, which redraw without changing how a control appears. The
// history hide, ghosted, refresh gives ghosted; with nothing but refreshes the result is -1.
int32_t FakeControl::lastShownMode() const {
    for (auto it = modes.rbegin(); it != modes.rend(); ++it)
        if (*it != drawRefresh) return *it;
    return -1;
}

void FakeControl::fire(intptr_t value) {
    // Stored before the handler is called, because the handler may read the new value back from
    // the control.
    integer = value;
    if (onEvent != nullptr) onEvent(this, userData);
}

void FakeControl::fireTriple(int32_t a, int32_t b, int32_t c) {
    triple[0] = a;
    triple[1] = b;
    triple[2] = c;
    if (onEvent != nullptr) onEvent(this, userData);
}

void FakeControl::fireText(const std::string &value) {
    text = value;
    if (onEvent != nullptr) onEvent(this, userData);
}

// Only stores the number and calls no handler, so the panel sees it when it next reads the
// control.
void FakeControl::fireReal(double value) { real = value; }

FakeToolkit::FakeToolkit() {
    current = this;
    // The liveness flag and the counter are updated in this wrapper, and only on success, so
    // refused attempts do not count as created panels.
    table_.create = [](const char *title, PanelServices *services) {
        PanelHandle handle = test::create(title, services);
        if (handle != nullptr) {
            self().alive_ = true;
            ++self().created_;
        }
        return handle;
    };
    table_.destroy = [](PanelHandle) { self().alive_ = false; };
    table_.open = open;
    table_.getAttribute = getAttribute;
    table_.setAttribute = setAttribute;
    table_.addControl = addControl;
    table_.drawRgbBox = [](PanelHandle, int32_t r, int32_t g, int32_t b, int32_t x, int32_t y,
                           int32_t w, int32_t h) { self().drawing.rgbBox(r, g, b, x, y, w, h); };
    table_.drawBox = [](PanelHandle, int32_t color, int32_t x, int32_t y, int32_t w, int32_t h) {
        self().drawing.box(color, x, y, w, h);
    };
    table_.drawLine = [](PanelHandle, int32_t color, int32_t x1, int32_t y1, int32_t x2,
                         int32_t y2) { self().drawing.line(color, x1, y1, x2, y2); };
    table_.drawBorder = [](PanelHandle, int32_t style, int32_t x, int32_t y, int32_t w, int32_t h) {
        self().drawing.border(style, x, y, w, h);
    };
    table_.drawText = [](PanelHandle, const char *words, int32_t color, int32_t x, int32_t y) {
        self().drawing.text(words, color, x, y);
    };
}

FakeToolkit::~FakeToolkit() {
    // Clears the pointer only if it is still this object's, so destroying an older toolkit does
    // not disconnect a newer one.
    if (current == this) current = nullptr;
}

// The index drops only on a matching label, so it counts matches: control("E", 2) is the third E
// button. A miss throws, which fails the test with the label in the message.
FakeControl &FakeToolkit::control(const std::string &label, int index) {
    for (auto &c : controls)
        if (c->label == label && index-- == 0) return *c;
    throw std::out_of_range("no control labelled \"" + label + "\"");
}

// Counts matches as control() does, for controls such as the canvas that are easier to find by
// type than by label.
FakeControl &FakeToolkit::ofType(const std::string &type, int index) {
    for (auto &c : controls)
        if (c->type == type && index-- == 0) return *c;
    throw std::out_of_range("no control of type " + type);
}

} // namespace tintaro::test
