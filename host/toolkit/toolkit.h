// The host's panel toolkit, served to the module as "LWPanelServices".
//
// Host code uses this header; the module sees only the table of
// core/panel_abi.h. A panel is shown by the front end chosen last:
//
//   headless  (the default) each panel is drawn, then closed with Cancel;
//   script    the steps of a script drive the panels (script.h), nested
//             dialogs included; snapshots of any moment go to PNG files;
//   window    an SDL2 window per open panel; the user's mouse and keys.
//
//   toolkit::registerPanelServices(host);
//   if (Result<void> used = toolkit::useScriptFile("steps.txt"); !used)
//       ... describe(used.error()) names the line
//   ... the module opens its panel; open() returns when the script closes it
//   const toolkit::RunReport &run = toolkit::lastRun(); // result and any error
//
// Everything runs on the thread that calls open(); there are no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/panel_abi.h"
#include "host/errors/result.h"
#include "host/image/png_writer.h"
#include "host/services/envelope_service.h"
#include "host/services/host_services.h"
#include "host/toolkit/input_event.h"

namespace tintaro::host::toolkit {

class DrawBackend;
class FrontEnd;

// The table; it stays valid for the whole process.
PanelServices &panelServices();
// Serves the table under GLOBAL_PANEL_SERVICES in host's global lookup, and
// shows host's messages in a box while a panel is open.
void registerPanelServices(HostServices &host);

// Choosing the front end for the next open() calls. None of these may be
// called while a panel is open (they then fail and change nothing).
Result<void> useHeadless();
// Fails ("NAME:LINE: ...") when the script does not parse; the front end in
// place stays.
Result<void> useScript(std::string_view text, const std::string &name);
// A script file is refused unread when it is not a regular file or is larger
// than maxScriptFileBytes.
inline constexpr std::uintmax_t maxScriptFileBytes = std::uintmax_t{16} << 20;
Result<void> useScriptFile(const std::string &path);
// A front end of the caller's own (a preview worker's, fed from a pipe).
Result<void> useFrontEnd(std::unique_ptr<FrontEnd> frontEnd);
// Fails when no window can be shown (no display, no SDL video).
Result<void> useWindow();
// Whether a window could be shown here.
bool windowAvailable();

struct RunReport {
    int32_t result = 0; // of the outermost open(): non-zero OK, 0 Cancel
    // Why the front end closed the panels itself; none when the user (or the
    // script) did.
    std::optional<Error> error;
    int panelsOpened = 0; // the outermost panel and every dialog opened from it
    // The panels were cancelled by restartWith: the caller opens its panel
    // again on a fresh copy of what it edits.
    bool restarted = false;

    // The error as one line (describe), or "" when there is none.
    std::string reason() const { return error ? describe(*error) : std::string(); }
};
// The report of the last outermost open() that returned.
const RunReport &lastRun();

// The outermost panel's window is titled this instead of with the panel's
// own title (empty: the panel's), so that it names what is edited.
void setWindowTitle(std::string title);
// Windows show their panel at 1x or 2x (scale 1 or 2); 0, the default,
// picks 2 on a screen that holds the panel twice as large. A window can be
// resized: the panel is drawn at the largest whole scale it holds, centred.
void setWindowScale(int scale);

// Saves a picture of the outermost panel as it closes, at path (empty: no
// longer). A failure to save is reported in lastRun().error.
void snapshotOnClose(std::string path);

// The panel whole, redrawn now: client area and the OK/Cancel bar.
Image snapshot(PanelHandle panel);
Result<void> saveSnapshot(PanelHandle panel, const std::string &path);
// Redraws the panel whole onto its surface (or where it is redirected).
void redraw(PanelHandle panel);
// Sends the panel's drawing to backend instead of its surface; null undoes it.
void redirectDrawing(PanelHandle panel, DrawBackend *backend);
// The innermost panel that is open, or null.
PanelHandle currentPanel();
// Called with every panel as it opens (dialogs included), before it is
// shown; an empty function stops it. For tools that report a layout.
void observeOpen(std::function<void(PanelHandle)> observer);

// The picture the colour dialog shows and its eyedropper picks from (the
// host's preview of what is edited): width * height pixels of 3 bytes, row
// by row. Sizes that do not match the bytes, or beyond 8192 a side, are
// refused and the picture in place stays. width or height 0 (with no bytes)
// takes the picture away.
Result<void> setPreviewPicture(int width, int height, std::span<const uint8_t> rgb);

// Every input event an open panel's entry points take (mouse, keys, text,
// OK and Cancel), in order, dialogs included, with the number of panels
// open (1: the outermost alone); an empty function stops it.
void observeInput(std::function<void(const InputEvent &, int depth)> observer);
// Ctrl+Z and Ctrl+Shift+Z in a window, undo and redo in a script: handler
// is called with redo false or true, and the panels open, while one is.
void onHistory(std::function<void(bool redo, int depth)> handler);
// Cancels every open panel; the caller is to open its panel again, and the
// next outermost open() first gives events to its panels (and to the
// dialogs they open) as their input, unobserved, before the front end
// takes over.
void restartWith(std::vector<InputEvent> events);
// Gives one event to panel as its entry points would take it, unobserved.
void applyInput(PanelHandle panel, const InputEvent &event);

// A picture beside the outermost panel in a window (the live preview):
// width x height pixels, filled from poll, which the window calls as it
// waits for input and which returns true when it put a new picture in
// image (scaled to the pane when smaller). width 0: no pane.
void setPreviewPane(int width, int height, std::function<bool(Image &)> poll);
struct PreviewPane {
    int width = 0, height = 0;
    std::function<bool(Image &)> poll;
};
const PreviewPane &previewPane();

// The envelope editor built on this toolkit, for Envelopes::setEditor: a modal
// panel titled with the descriptor's title, shown by the front end in place.
EnvelopeEditor envelopeEditor();

} // namespace tintaro::host::toolkit
