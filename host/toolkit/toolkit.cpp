// The "LWPanelServices" table, and the modal open() behind it.
#include "host/toolkit/toolkit.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "host/files/input_file.h"
#include "host/services/host_services.h"
#include "host/toolkit/colour_dialog.h"
#include "host/toolkit/controls.h"
#include "host/toolkit/file_requester.h"
#include "host/toolkit/front_end.h"
#include "host/toolkit/message_box.h"
#include "host/toolkit/script.h"
#include "host/toolkit/window.h"

namespace tintaro::host::toolkit {

namespace {

// Closes at once with Cancel: panels opened where nobody can answer them.
class HeadlessFrontEnd final : public FrontEnd {
  public:
    void run(Panel &panel) override {
        panel.repaint();
        panel.close(0);
    }
};

struct Session {
    std::unique_ptr<FrontEnd> frontEnd = std::make_unique<HeadlessFrontEnd>();
    std::set<Panel *> live;
    std::vector<Panel *> open; // outermost first
    RunReport running, last;
    std::string snapshotPath;
    std::set<Panel *> doomed; // destroyed while open: deleted when they close
    std::function<void(PanelHandle)> observer;
    std::string windowTitle;
    int windowScale = 0;
    std::function<void(const InputEvent &, int)> inputObserver;
    std::function<void(bool, int)> historyHandler;
    std::vector<InputEvent> pending; // for the next outermost open(), from restartWith
    std::vector<InputEvent> replay;  // being given to the panels opened now
    std::size_t replayed = 0;
    bool replaying = false; // input comes from replay or applyInput, not the user
    int unobserved = 0;     // UnobservedInput alive
    PreviewPane pane;
};

Session &session() {
    static Session instance;
    return instance;
}

Panel *livePanel(PanelHandle handle) {
    return session().live.count(handle) != 0 ? handle : nullptr;
}

Result<void> noPanelOpen() {
    if (!session().open.empty()) return failure("a panel is open");
    return {};
}

Result<void> replaceFrontEnd(std::unique_ptr<FrontEnd> frontEnd) {
    if (Result<void> idle = noPanelOpen(); !idle) return idle;
    session().frontEnd = std::move(frontEnd);
    return {};
}

// --- the table ------------------------------------------------------------------

PanelHandle create(const char *title, PanelServices *services) {
    auto *panel = new Panel(title == nullptr ? std::string() : std::string(title), services);
    panel->fileRequester = requestFile;
    panel->colourRequester = requestColour;
    session().live.insert(panel);
    return panel;
}

void destroy(PanelHandle handle) {
    Panel *panel = livePanel(handle);
    if (panel == nullptr) return;
    if (panel->isOpen) {
        // Still inside its open(): it goes when that returns.
        panel->close(0);
        session().doomed.insert(panel);
        return;
    }
    session().live.erase(panel);
    delete panel;
}

int32_t open(PanelHandle handle, int32_t /*flags*/) {
    Panel *panel = livePanel(handle);
    return panel == nullptr ? 0 : runModal(*panel);
}

void getAttribute(PanelHandle handle, int32_t code, int32_t *out) {
    Panel *panel = livePanel(handle);
    if (panel == nullptr || out == nullptr) return;
    if (code == panelWidth) *out = panel->clientWidth();
    if (code == panelHeight) *out = panel->clientHeight();
}

void setAttribute(PanelHandle handle, int32_t code, void *value) {
    Panel *panel = livePanel(handle);
    if (panel == nullptr) return;
    if (code == panelDrawCallback) {
        panel->drawCallback = reinterpret_cast<PanelDrawCallback>(value);
    } else if (code == panelWidth || code == panelHeight) {
        if (value == nullptr) return;
        // Sizes beyond a screen are refused rather than allocated.
        const int32_t size = *static_cast<const int32_t *>(value);
        if (size < 1 || size > 4096) return;
        (code == panelWidth ? panel->width : panel->height) = size;
    } else {
        return;
    }
    panel->dirty = true;
}

PanelControl *addControl(PanelHandle handle, const char *typeName, const ControlDesc *desc,
                         const char *label) {
    Panel *panel = livePanel(handle);
    if (panel == nullptr || typeName == nullptr) return nullptr;
    const ControlDesc none{};
    std::unique_ptr<Control> control =
        makeControl(*panel, typeName, desc != nullptr ? *desc : none,
                    label == nullptr ? std::string() : std::string(label));
    if (control == nullptr) return nullptr;
    panel->controls.push_back(std::move(control));
    panel->dirty = true;
    return panel->controls.back()->handle();
}

uint8_t channel(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// Boxes stay inside the client area, off the OK/Cancel bar.
Rect clipped(Panel &panel, Rect box) {
    const int left = std::max(box.x, 0), top = std::max(box.y, 0);
    const int right = static_cast<int>(
        std::min<long long>(static_cast<long long>(box.x) + box.width, panel.clientWidth()));
    const int bottom = static_cast<int>(
        std::min<long long>(static_cast<long long>(box.y) + box.height, panel.clientHeight()));
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

void drawRgbBox(PanelHandle handle, int32_t r, int32_t g, int32_t b, int32_t x, int32_t y,
                int32_t width, int32_t height) {
    if (Panel *panel = livePanel(handle))
        panel->target().fillBox({channel(r), channel(g), channel(b)},
                                clipped(*panel, {x, y, width, height}));
}

void drawBox(PanelHandle handle, int32_t color, int32_t x, int32_t y, int32_t width,
             int32_t height) {
    if (Panel *panel = livePanel(handle))
        panel->target().fillBox(colorOfCode(color), clipped(*panel, {x, y, width, height}));
}

void drawLine(PanelHandle handle, int32_t color, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (Panel *panel = livePanel(handle)) panel->target().line(colorOfCode(color), x1, y1, x2, y2);
}

void drawBorder(PanelHandle handle, int32_t style, int32_t x, int32_t y, int32_t width,
                int32_t height) {
    if (Panel *panel = livePanel(handle)) {
        Painter painter(panel->target());
        painter.border(style, {x, y, width, height});
    }
}

void drawText(PanelHandle handle, const char *text, int32_t color, int32_t x, int32_t y) {
    Panel *panel = livePanel(handle);
    if (panel == nullptr || text == nullptr) return;
    panel->target().text(std::string_view(text, strnlen(text, 4096)), colorOfCode(color), x, y);
}

PanelServices table = {create,     destroy, open,     getAttribute, setAttribute, addControl,
                       drawRgbBox, drawBox, drawLine, drawBorder,   drawText,     nullptr};

} // namespace

// --- modal machinery ----------------------------------------------------------

namespace {

void give(Panel &panel, const InputEvent &event) {
    using Kind = InputEvent::Kind;
    Session &s = session();
    const bool was = s.replaying;
    s.replaying = true;
    switch (event.kind) {
    case Kind::mouseDown:
        panel.mouseDown(event.x, event.y, event.clicks, event.mods);
        break;
    case Kind::mouseMove:
        panel.mouseMove(event.x, event.y, event.mods);
        break;
    case Kind::mouseUp:
        panel.mouseUp(event.x, event.y);
        break;
    case Kind::key:
        panel.key(event.key, event.mods);
        break;
    case Kind::text:
        panel.typeText(event.text);
        break;
    case Kind::wheel:
        panel.wheel(event.x, event.y, event.clicks, event.mods);
        break;
    case Kind::answer:
        panel.answer(event.outcome);
        break;
    }
    s.replaying = was;
}

// The events left of a restart go to the panel open now, innermost; one
// that opens a dialog hands the next ones to it.
void replayInto(Panel &panel) {
    Session &s = session();
    while (!panel.closing && s.replayed < s.replay.size())
        give(panel, s.replay[s.replayed++]);
}

} // namespace

int32_t runModal(Panel &panel) {
    Session &s = session();
    if (panel.isOpen) return 0;
    if (s.open.empty()) {
        s.running = {};
        s.replay = std::move(s.pending);
        s.pending.clear();
        s.replayed = 0;
    }
    ++s.running.panelsOpened;
    panel.isOpen = true;
    panel.closing = false;
    panel.result = 0;
    panel.dirty = true;
    panel.touched = false;
    s.open.push_back(&panel);
    if (s.observer) s.observer(&panel);
    if (runFailed()) panel.close(0);
    if (!panel.closing) replayInto(panel);
    if (!panel.closing) {
        // What the front end gives is the user's input, even inside an
        // event being given again (a dialog the replay opened).
        const bool was = s.replaying;
        s.replaying = false;
        s.frontEnd->run(panel);
        s.replaying = was;
    }
    if (!panel.closing) panel.close(0);
    if (s.open.size() == 1 && !s.snapshotPath.empty() && !s.running.restarted) {
        if (Result<void> saved = saveSnapshot(&panel, s.snapshotPath); !saved)
            failRun(saved.error());
    }
    s.open.pop_back();
    panel.isOpen = false;
    const int32_t result = panel.result;
    if (s.doomed.erase(&panel) != 0) {
        s.live.erase(&panel);
        delete &panel;
    }
    if (s.open.empty()) {
        s.running.result = result;
        s.last = s.running;
    }
    return result;
}

void failRun(const Error &reason) {
    if (!session().running.error) session().running.error = reason;
}

bool runFailed() { return session().running.error.has_value(); }

void noteInput(const Panel &panel, const InputEvent &event) {
    const Session &s = session();
    if (s.inputObserver && !s.replaying && s.unobserved == 0 && panel.isOpen &&
        !s.running.restarted)
        s.inputObserver(event, static_cast<int>(s.open.size()));
}

UnobservedInput::UnobservedInput() { ++session().unobserved; }
UnobservedInput::~UnobservedInput() { --session().unobserved; }

void requestHistory(bool redo) {
    // A copy: the handler may set another.
    if (const std::function<void(bool, int)> handler = session().historyHandler)
        handler(redo, static_cast<int>(session().open.size()));
}

bool restarting() { return session().running.restarted; }

bool outermost(const Panel &panel) {
    return session().open.size() == 1 && session().open.front() == &panel;
}

std::string windowTitle(const Panel &panel) {
    return outermost(panel) && !session().windowTitle.empty() ? session().windowTitle : panel.title;
}

// --- host API -------------------------------------------------------------------

PanelServices &panelServices() { return table; }

void registerPanelServices(HostServices &host) {
    host.registry.serve(GLOBAL_PANEL_SERVICES, &table);
    // While a panel is open its user sees the messages in it.
    host.messages.setShower(showMessageBox);
}

Result<void> useHeadless() { return replaceFrontEnd(std::make_unique<HeadlessFrontEnd>()); }

Result<void> useScript(std::string_view text, const std::string &name) {
    if (Result<void> idle = noPanelOpen(); !idle) return idle;
    Result<Script> script = parseScript(text, name);
    if (!script) return script.error();
    return replaceFrontEnd(makeScriptFrontEnd(std::move(*script)));
}

Result<void> useScriptFile(const std::string &path) {
    // Read as any outside file: regular files only (a FIFO would block), and
    // a bound far above any script written by hand.
    const Result<std::vector<uint8_t>> bytes = readInputFile(path, maxScriptFileBytes);
    if (!bytes) return bytes.error();
    return useScript(std::string_view(reinterpret_cast<const char *>(bytes->data()), bytes->size()),
                     path);
}

Result<void> useFrontEnd(std::unique_ptr<FrontEnd> frontEnd) {
    return replaceFrontEnd(std::move(frontEnd));
}

Result<void> useWindow() {
    if (Result<void> idle = noPanelOpen(); !idle) return idle;
    Result<std::unique_ptr<FrontEnd>> frontEnd = makeWindowFrontEnd();
    if (!frontEnd) return frontEnd.error();
    return replaceFrontEnd(std::move(*frontEnd));
}

const RunReport &lastRun() { return session().last; }

void snapshotOnClose(std::string path) { session().snapshotPath = std::move(path); }

void setWindowTitle(std::string title) { session().windowTitle = std::move(title); }

void setWindowScale(int scale) { session().windowScale = scale == 1 || scale == 2 ? scale : 0; }

int windowScale() { return session().windowScale; }

Image snapshot(PanelHandle handle) {
    Panel *panel = livePanel(handle);
    if (panel == nullptr) return {};
    panel->repaint();
    return panel->surface().toImage();
}

Result<void> saveSnapshot(PanelHandle handle, const std::string &path) {
    if (livePanel(handle) == nullptr) return failure("no such panel");
    return writePng(snapshot(handle), path);
}

void redraw(PanelHandle handle) {
    if (Panel *panel = livePanel(handle)) panel->repaint();
}

void redirectDrawing(PanelHandle handle, DrawBackend *backend) {
    if (Panel *panel = livePanel(handle)) panel->redirect(backend);
}

void observeOpen(std::function<void(PanelHandle)> observer) {
    session().observer = std::move(observer);
}

void observeInput(std::function<void(const InputEvent &, int)> observer) {
    session().inputObserver = std::move(observer);
}

void onHistory(std::function<void(bool, int)> handler) {
    session().historyHandler = std::move(handler);
}

void restartWith(std::vector<InputEvent> events) {
    Session &s = session();
    s.pending = std::move(events);
    if (s.open.empty()) return;
    s.running.restarted = true;
    for (Panel *panel : s.open)
        panel->close(0);
}

void applyInput(PanelHandle handle, const InputEvent &event) {
    if (Panel *panel = livePanel(handle)) give(*panel, event);
}

void setPreviewPane(int width, int height, std::function<bool(Image &)> poll) {
    session().pane = {std::max(width, 0), std::max(height, 0), std::move(poll)};
    if (session().pane.width == 0 || session().pane.height == 0) session().pane = {};
}

const PreviewPane &previewPane() { return session().pane; }

PanelHandle currentPanel() { return session().open.empty() ? nullptr : session().open.back(); }

} // namespace tintaro::host::toolkit
