// The host's panel toolkit, served to the module as "LWPanelServices".
//
// Host code uses this header; the module sees only the table of
// core/panel_abi.h. A session owns the table and every panel made through
// it, and shows them with its front end:
//
//   headless  (the default) each panel is drawn, then closed with Cancel;
//   script    the steps of a script drive the panels (script.h), nested
//             dialogs included; snapshots of any moment go to PNG files;
//   window    an SDL2 window per open panel; the user's mouse and keys.
//
//   Result<std::unique_ptr<toolkit::FrontEnd>> steps = toolkit::scriptFileFrontEnd("steps.txt");
//   if (!steps) ... describe(steps.error()) names the line
//   toolkit::Session session({}, nullptr, std::move(*steps));
//   const toolkit::Served served(host, session); // host's module finds its table
//   ... the module opens its panel; open() returns when the script closes it
//   const toolkit::RunReport &run = session.lastRun(); // result and any error
//
// Everything runs on the thread that calls open(); there are no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/panel_abi.h"
#include "host/errors/result.h"
#include "host/image/png_writer.h"
#include "host/services/envelope_service.h"
#include "host/toolkit/client.h"
#include "host/toolkit/front_end.h"
#include "host/toolkit/modal.h"

namespace tintaro::host {
struct HostServices;
} // namespace tintaro::host

namespace tintaro::host::toolkit {

class DrawBackend;

// The front ends a session can show its panels with.
// Fails ("NAME:LINE: ...") when the script does not parse.
Result<std::unique_ptr<FrontEnd>> scriptFrontEnd(std::string_view text, const std::string &name);
// A script file is refused unread when it is not a regular file or is larger
// than maxScriptFileBytes.
inline constexpr std::uintmax_t maxScriptFileBytes = std::uintmax_t{16} << 20;
Result<std::unique_ptr<FrontEnd>> scriptFileFrontEnd(const std::string &path);
// Fails when no window can be shown (no display, no SDL video).
Result<std::unique_ptr<FrontEnd>> windowFrontEnd();
// Whether a window could be shown here.
bool windowAvailable();

class Session final : PanelOwner {
  public:
    using Look = Modal::Look;
    // client (may be null) hears of the panels and outlives the session;
    // frontEnd null: headless.
    explicit Session(Look look = {}, Client *client = nullptr,
                     std::unique_ptr<FrontEnd> frontEnd = nullptr);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // The table; create() through it makes a panel of this session.
    PanelServices &services() { return table_.services; }
    // The session whose table services is, or null.
    static Session *of(PanelServices *services);

    // The front end for the next open() calls. Fails and changes nothing
    // while a panel is open.
    Result<void> use(std::unique_ptr<FrontEnd> frontEnd);

    // The report of the last outermost open() that returned.
    const RunReport &lastRun() const { return modal_.last; }
    const std::vector<std::string> &picturesWritten() const { return modal_.pictures; }

    // The panel whole, redrawn now: client area and the OK/Cancel bar.
    Image snapshot(PanelHandle panel);
    Result<void> saveSnapshot(PanelHandle panel, const std::string &path);
    // Redraws the panel whole onto its surface (or where it is redirected).
    void redraw(PanelHandle panel);
    // Sends the panel's drawing to backend instead of its surface; null undoes it.
    void redirectDrawing(PanelHandle panel, DrawBackend *backend);
    // The innermost panel that is open, or null.
    PanelHandle currentPanel() const { return modal_.current(); }

    // The picture the colour dialog shows and its eyedropper picks from (the
    // host's preview of what is edited): width * height pixels of 3 bytes,
    // row by row. Sizes that do not match the bytes, or beyond 8192 a side,
    // are refused and the picture in place stays. width or height 0 (with no
    // bytes) takes the picture away.
    Result<void> setPreviewPicture(int width, int height, std::span<const uint8_t> rgb);

    // Gives one event to panel as its entry points would take it, unobserved.
    void applyInput(PanelHandle panel, const InputEvent &event);

    // The envelope editor built on this toolkit, for Envelopes::setEditor: a
    // modal panel of this session; it lives as long as the session.
    EnvelopeEditor envelopeEditor();
    // A message in a box over the innermost open panel; nothing when none is open.
    void showMessage(bool error, const std::string &line1, const std::string &line2);

  private:
    // The table first, so that the pointer the module holds finds the session.
    struct Table {
        PanelServices services;
        Session *session;
    };
    static PanelHandle create(const char *title, PanelServices *services);

    void heard(const Panel &panel, const InputEvent &event) override;
    std::optional<std::string> requestFile(Panel &parent, std::string_view title,
                                           const std::string &path) override;
    std::optional<Colour> requestColour(Panel &parent, const Colour &start,
                                        const ColourFollower &follow) override;
    std::string fileForModule(const std::string &chosen) override {
        return modal_.client != nullptr ? modal_.client->fileForModule(chosen) : chosen;
    }
    std::string fileForUser(const std::string &text) override {
        return modal_.client != nullptr ? modal_.client->fileForUser(text) : text;
    }

    Table table_;
    Modal modal_;
    Image picture_; // for the colour dialog; empty: none
};

// While one lives host serves session's table under GLOBAL_PANEL_SERVICES,
// shows its messages in session's panels and edits its envelopes in them.
// Both must outlive it.
class Served {
  public:
    Served(HostServices &host, Session &session);
    ~Served();
    Served(const Served &) = delete;
    Served &operator=(const Served &) = delete;

  private:
    HostServices &host_;
    Session &session_;
};

} // namespace tintaro::host::toolkit
