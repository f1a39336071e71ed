// The "LWPanelServices" table of a session, and what its panels ask of it.
#include "host/toolkit/toolkit.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "host/files/input_file.h"
#include "host/services/host_services.h"
#include "host/toolkit/colour_dialog.h"
#include "host/toolkit/controls.h"
#include "host/toolkit/envelope_editor.h"
#include "host/toolkit/file_requester.h"
#include "host/toolkit/message_box.h"
#include "host/toolkit/script.h"
#include "host/toolkit/window.h"

namespace tintaro::host::toolkit {

namespace {

// Turns the calls a module makes through a C function table into work on one session's panels. A
// call to create finds the session from the table pointer and enters the new panel in the modal
// state's live set; the later handle calls pass through livePanel first, so a null or destroyed
// handle ends in a quiet no-op, a zero, a null or an error. Opening a panel hands control to the
// modal state, which the session shares with its message boxes, file and colour requesters and
// envelope editor. Served connects a session to the host's registry, messages and envelopes, and
// must be destroyed before that session.
constexpr int mostPictureSide = 8192;

// The panel behind a handle the module gave, or null. A destroyed panel's
// record stays with its session (a husk), so a handle used after destroy is
// told apart without reading freed memory.
Panel *livePanel(PanelHandle handle) {
    if (handle == nullptr) return nullptr;
    return handle->alive && handle->modal != nullptr ? handle : nullptr;
}

// A second destroy of the same handle finds no live panel and does nothing.
void destroy(PanelHandle handle) {
    Panel *panel = livePanel(handle);
    if (panel == nullptr) return;
    Modal &modal = *panel->modal;
    if (panel->isOpen) {
        // Still inside its open(): it goes when that returns.
        panel->close(0);
        // The runModal call further up the stack still uses this panel, so burying it here would
        // pull it from under that call; the doomed set only marks it for later.
        modal.doomed.insert(panel);
        return;
    }
    modal.bury(*panel);
}

// Does not return until the panel has closed; a dead handle gives 0, the same value destroy passes
// to close.
int32_t open(PanelHandle handle, int32_t /*flags*/) {
    Panel *panel = livePanel(handle);
    return panel == nullptr ? 0 : panel->modal->runModal(*panel);
}

// An unknown code leaves *out as the caller had it, so callers should set it beforehand.
void getAttribute(PanelHandle handle, int32_t code, int32_t *out) {
    Panel *panel = livePanel(handle);
    if (panel == nullptr || out == nullptr) return;
    if (code == panelWidth) *out = panel->clientWidth();
    if (code == panelHeight) *out = panel->clientHeight();
}

// The meaning of value depends on the code: for the draw callback it is the function pointer
// itself, and null clears it; for a size it points to an int32_t, and null is ignored.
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
    // Reached only when something was stored: an unknown code or a refused size has returned
    // already, without asking for a redraw.
    panel->dirty = true;
}

PanelControl *addControl(PanelHandle handle, const char *typeName, const ControlDesc *desc,
                         const char *label) {
    Panel *panel = livePanel(handle);
    if (panel == nullptr || typeName == nullptr) return nullptr;
    // A module may pass no description; the zeroed one stands in, so makeControl always has an
    // object to refer to.
    const ControlDesc none{};
    std::unique_ptr<Control> control =
        makeControl(*panel, typeName, desc != nullptr ? *desc : none,
                    label == nullptr ? std::string() : std::string(label));
    // A control that could not be made leaves the panel as it was, with no empty entry in its
    // list.
    if (control == nullptr) return nullptr;
    panel->controls.push_back(std::move(control));
    panel->dirty = true;
    // The handle is taken from the list because the local pointer was emptied by the move.
    return panel->controls.back()->handle();
}

// Clamps instead of wrapping: 300 becomes 255 and -5 becomes 0, where a plain cast would give 44
// and 251.
uint8_t channel(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// Boxes stay inside the client area, off the OK/Cancel bar.
Rect clipped(Panel &panel, Rect box) {
    const int left = std::max(box.x, 0), top = std::max(box.y, 0);
    // The sum is made in 64 bits, since x + width from a module can exceed an int. With a client
    // width of 200, x = -10 and width = 50 give left 0 and right 40, a box 40 wide.
    const int right = static_cast<int>(
        std::min<long long>(static_cast<long long>(box.x) + box.width, panel.clientWidth()));
    const int bottom = static_cast<int>(
        std::min<long long>(static_cast<long long>(box.y) + box.height, panel.clientHeight()));
    // A box wholly past the edge has right below left, as with x = 250 in a client 200 wide; the
    // difference of -50 becomes an empty box.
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
    // At most 4096 bytes are read, so text without a terminator cannot run on further; longer text
    // is cut there.
    panel->target().text(std::string_view(text, strnlen(text, 4096)), colorOfCode(color), x, y);
}

Result<std::unique_ptr<FrontEnd>> scriptOf(std::string_view text, const std::string &name) {
    Result<Script> script = parseScript(text, name);
    // A parse error is passed on before any front end exists, so a script runs only if all its
    // lines parse.
    if (!script) return script.error();
    return makeScriptFrontEnd(std::move(*script));
}

} // namespace

// --- front ends -----------------------------------------------------------------

Result<std::unique_ptr<FrontEnd>> scriptFrontEnd(std::string_view text, const std::string &name) {
    return scriptOf(text, name);
}

Result<std::unique_ptr<FrontEnd>> scriptFileFrontEnd(const std::string &path) {
    // Read as any outside file: regular files only (a FIFO would block), and
    // a bound far above any script written by hand.
    const Result<std::vector<uint8_t>> bytes = readInputFile(path, maxScriptFileBytes);
    if (!bytes) return bytes.error();
    // The path serves as the script's name, so errors read as PATH:LINE. The view borrows the
    // bytes, which live until scriptOf returns.
    return scriptOf(std::string_view(reinterpret_cast<const char *>(bytes->data()), bytes->size()),
                    path);
}

Result<std::unique_ptr<FrontEnd>> windowFrontEnd() { return makeWindowFrontEnd(); }

// --- the session ----------------------------------------------------------------

Session::Session(Look look, Client *client, std::unique_ptr<FrontEnd> frontEnd)
    : table_{{create, destroy, open, getAttribute, setAttribute, addControl, drawRgbBox, drawBox,
              drawLine, drawBorder, drawText, nullptr},
             this},
      modal_(std::move(look), client, std::move(frontEnd)) {}

Session::~Session() = default;

// Table functions receive no session, only the table's address, so the session is read from the
// pointer stored beside it. The argument must therefore be a table that a Session built, not a
// copy of the bare services struct.
Session *Session::of(PanelServices *services) {
    // The table is the first member of a standard-layout Table.
    return services == nullptr ? nullptr : reinterpret_cast<Table *>(services)->session;
}

PanelHandle Session::create(const char *title, PanelServices *services) {
    Session *session = of(services);
    if (session == nullptr) return nullptr;
    // The panel keeps a pointer to the modal state, which livePanel checks and through which open
    // and destroy reach the session.
    auto *panel = new Panel(title == nullptr ? std::string() : std::string(title), services,
                            session, &session->modal_);
    session->modal_.live.insert(panel);
    return panel;
}

Result<void> Session::use(std::unique_ptr<FrontEnd> frontEnd) {
    // An open panel is being run by the present front end, so replacing it now would destroy it in
    // use.
    if (!modal_.open.empty()) return failure("a panel is open");
    // Null selects the headless front end, so the modal state is never left without one.
    modal_.frontEnd = frontEnd != nullptr ? std::move(frontEnd) : headlessFrontEnd();
    return {};
}

Image Session::snapshot(PanelHandle handle) {
    Panel *panel = livePanel(handle);
    return panel == nullptr ? Image{} : snapshotOf(*panel);
}

Result<void> Session::saveSnapshot(PanelHandle handle, const std::string &path) {
    Panel *panel = livePanel(handle);
    if (panel == nullptr) return failure("no such panel");
    return writePng(snapshotOf(*panel), path);
}

void Session::redraw(PanelHandle handle) {
    if (Panel *panel = livePanel(handle)) panel->repaint();
}

void Session::redirectDrawing(PanelHandle handle, DrawBackend *backend) {
    if (Panel *panel = livePanel(handle)) panel->redirect(backend);
}

Result<void> Session::setPreviewPicture(int width, int height, std::span<const uint8_t> rgb) {
    // One zero side is enough to clear the picture, and then no bytes may come with it.
    if (width == 0 || height == 0) {
        if (!rgb.empty()) return failure("a preview picture without pixels has no bytes");
        picture_ = {};
    } else {
        // Checked before the multiplication below, where a negative side would convert to a huge
        // size_t. Each failure returns before picture_ is touched, so the earlier picture stays.
        if (width < 0 || height < 0 || width > mostPictureSide || height > mostPictureSide)
            return failure("a preview picture is at most 8192 pixels a side");
        // Three bytes per pixel with no row padding: a 2 by 2 picture needs exactly 12.
        if (rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
            return failure("the preview picture's bytes do not match its size");
        // The bytes are copied, so the caller's buffer may go after the call. The colour dialog is
        // given the address of picture_, so the new content is assigned in place.
        picture_ = Image{width, height, std::vector<uint8_t>(rgb.begin(), rgb.end())};
    }
    // A dialog showing it draws it anew.
    if (Panel *open = modal_.current()) {
        open->dirty = true;
        // The hook is optional; panels that do not depend on the picture leave it empty and are
        // just redrawn.
        if (open->pictureChanged) open->pictureChanged();
    }
    return {};
}

void Session::applyInput(PanelHandle handle, const InputEvent &event) {
    if (Panel *panel = livePanel(handle)) modal_.give(*panel, event);
}

EnvelopeEditor Session::envelopeEditor() {
    // The returned function holds this session's address, so it must not be called once the
    // session is gone.
    return [this](void *envelope, EnvelopeDescriptor *descriptor) {
        return editEnvelope(services(), modal_, envelope, descriptor);
    };
}

void Session::showMessage(bool error, const std::string &line1, const std::string &line2) {
    showMessageBox(services(), modal_, error, line1, line2);
}

void Session::heard(const Panel &panel, const InputEvent &event) { modal_.noteInput(panel, event); }

std::optional<std::string> Session::requestFile(Panel &, std::string_view title,
                                                const std::string &path) {
    // The qualification is needed: inside the class, the plain name would find this member instead
    // of the free function.
    return toolkit::requestFile(services(), modal_, title, path);
}

std::optional<Colour> Session::requestColour(Panel &, const Colour &start,
                                             const ColourFollower &follow) {
    return toolkit::requestColour(services(), modal_, &picture_, start, follow);
}

// --- serving it -----------------------------------------------------------------

Served::Served(HostServices &host, Session &session) : host_(host), session_(session) {
    host.registry.serve(GLOBAL_PANEL_SERVICES, &session.services());
    // While a panel is open its user sees the messages in it.
    host.messages.setShower(
        [&session](bool error, const std::string &line1, const std::string &line2) {
            // The session is captured by reference, so this function is valid only while the
            // session lives.
            session.showMessage(error, line1, line2);
        });
    // The E buttons open the envelope editor, in the same front end.
    host.envelopes.setEditor(session.envelopeEditor());
}

Served::~Served() {
    // Another session served since keeps its table.
    host_.registry.unserve(GLOBAL_PANEL_SERVICES, &session_.services());
    // Both functions refer to the session, so they are replaced by empty ones here, while it still
    // exists.
    host_.messages.setShower({});
    host_.envelopes.setEditor({});
}

} // namespace tintaro::host::toolkit
