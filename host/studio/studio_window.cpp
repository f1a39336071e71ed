/*
 * Runs the studio's window: one SDL event loop on the main thread, with a worker rendering frames
 * on a second thread into a cache both share. A pass of the loop handles the waiting events, looks
 * after an open panel, moves the animation on and then repaints the window. An edit goes from the
 * selected row to a panel in a child process, comes back as a settings block, enters the model,
 * and is handed to the worker as a new scene. The panel session, the question and the Save As
 * dialog act as modes that are tested before normal input.
 */
#include "host/studio/studio_window.h"

#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/settings_table.h"
#include "host/raycast/renderer.h"
#include "host/scene/shader_block.h"
#include "host/scene/text_file.h"
#include "host/studio/frame_cache.h"
#include "host/studio/panel_exchange.h"
#include "host/studio/panel_launch.h"
#include "host/studio/render_worker.h"
#include "host/toolkit/cairo_backend.h"
#include "host/toolkit/painter.h"
#include "host/toolkit/screen_fit.h"
#include "host/toolkit/window.h"
#include "rules/spectrum_table.h"

namespace tintaro::host::studio {
namespace {

namespace fs = std::filesystem;
using toolkit::Painter;
using toolkit::Rect;
using toolkit::Rgb;
using toolkit::theme;

// Pixels. drawList and mouseDown both place rows by rowHeight, and frameAt and drawSlider both
// take knobWidth off the slider's width, so drawing and hit testing must keep using the same
// constants.
constexpr int pad = 8;
constexpr int listWidth = 240;
constexpr int rowHeight = 18;
constexpr int barHeight = 22;
constexpr int knobWidth = 12;

// Where everything sits; the picture is shown at its own size, pixel for pixel.
struct Layout {
    // Window coordinates, fixed once built. The same rectangles are used to draw and to test
    // clicks, and the dialogs' rectangles overlap the rest.
    Rect picture, list, play, slider, frameLabel, progress, status;
    Rect question, discard, keep;
    Rect naming, nameField, nameSave, nameCancel;
    int width = 0, height = 0;

    // Positions build on one another, so the order of the assignments matters. For a 640 by 480
    // picture the list starts at 656, the width is 904, the bottom controls are at y 496, the
    // slider runs from 72 to 798 and the height comes to 566.
    Layout(int w, int h) {
        // A low picture still gets a list 240 pixels high, which holds 13 rows; the picture's own
        // rectangle keeps its true height.
        const int content = std::max(h, 240);
        picture = {pad, pad, w, h};
        list = {pad + w + pad, pad, listWidth, content};
        width = list.right() + pad;
        const int y = pad + content + pad;
        play = {pad, y, 56, barHeight};
        frameLabel = {width - pad - 90, y, 90, barHeight};
        slider = {play.right() + pad, y, frameLabel.x - 2 * pad - play.right(), barHeight};
        progress = {pad, y + barHeight + pad, width - 2 * pad, 12};
        status = {pad, progress.bottom() + 4, width - 2 * pad, 16};
        height = status.bottom() + pad;
        question = {(width - 300) / 2, (height - 90) / 2, 300, 90};
        keep = {question.x + 40, question.bottom() - 34, 100, barHeight};
        discard = {question.right() - 140, question.bottom() - 34, 100, barHeight};
        // The dialog is 220 high, so in a window lower than that it starts at the top edge instead
        // of above it.
        naming = {(width - 440) / 2, std::max(0, (height - 220) / 2), 440, 220};
        nameField = {naming.x + 12, naming.y + 28, naming.width - 24, barHeight};
        nameCancel = {naming.x + 60, naming.bottom() - 34, 100, barHeight};
        nameSave = {naming.right() - 160, naming.bottom() - 34, 100, barHeight};
    }
};

// What the question over the studio asks; yes is its right-hand button or Enter.
enum class Question { none, close, reload };

// Each preset file the scene names, once.
std::vector<const ShaderEntry *> presetsOf(const StudioModel &model) {
    // The pointers lead into the model's own list, so they hold just until that list is rebuilt;
    // use them at once and don't store them.
    std::vector<const ShaderEntry *> found;
    for (const SurfaceEntry &surface : model.surfaces())
        for (const ShaderEntry &shader : surface.shaders)
            if (shader.form == ShaderForm::preset &&
                std::none_of(found.begin(), found.end(), [&](const ShaderEntry *one) {
                    // Compared by the path found, not by the name in the scene, so two spellings
                    // that lead to the same path count once.
                    return one->presetPath == shader.presetPath;
                }))
                found.push_back(&shader);
    return found;
}

// Indices into the model's surfaces and their shaders, not copies, so the rows must be rebuilt
// when the model takes another scene.
struct Row {
    int surface = 0;
    int shader = -1; // -1: the surface itself
};

// A panel open in a child process, and its channel (panel_exchange.h).
struct PanelSession {
    // Exists from a successful start until the child has ended or the studio closes. The channel
    // is a plain descriptor that this struct does not close; closeNow and checkPanel do.
    process::Child child;
    int channel = -1;
    std::vector<uint8_t> block; // handed back so far
    bool failed = false;        // the channel broke
    // These stay right while the panel is open, because busy() keeps out reloading and Save As,
    // which could renumber the surfaces.
    int surface = 0, shader = 0;
};

// A shader's line: its preset file, or its form; shared: other shaders name
// the same preset file (an edit of one is an edit of all). Then the Color
// channel's source and mode.
std::string shaderLabel(const ShaderEntry &shader, std::size_t n, bool shared,
                        const std::optional<SettingsData> &settings) {
    // Numbered from 1 for the reader, while the rows and the model count from 0.
    std::string label = std::to_string(n + 1) + " ";
    switch (shader.form) {
    case ShaderForm::settings:
        label += "settings";
        break;
    case ShaderForm::block:
        label += "data block";
        break;
    case ShaderForm::preset:
        label += fs::path(shader.preset).filename().string() + (shared ? " (shared)" : "");
        break;
    }
    // No settings means the block could not be read; the line then ends after the form or file
    // name.
    if (!settings) return label;
    // Both values come out of a block and index label tables, hence the range check; a value
    // outside leaves the channel part off.
    const int source = settings->sourceChannel[0];
    const int mode = settings->compositeMode[0];
    if (source >= 0 && source < channelCount && mode >= 0 && mode < compositeModeCount)
        label += std::string("  ") + channelLabels[source] + ", " + compositeModeNames[mode];
    return label;
}

// The Color channel's spectrum of key 0, as the module's table builds it.
void drawSwatch(Painter &p, const SettingsData &settings, Rect strip) {
    // Two columns are the least that work, since the step below divides by the width less one.
    if (settings.keys.empty() || strip.width < 2) return;
    SpectrumPoint points[pointCount];
    gatherPoints(settings.keys[0], 0, points);
    SpectrumTable table;
    buildSpectrumTable(0, points, table);
    for (int x = 0; x < strip.width; ++x) {
        // Spreads the table over the strip so that both ends are shown: in a strip 40 wide, x 0
        // gives entry 0 and x 39 gives tableSize - 1.
        const int entry = x * (tableSize - 1) / (strip.width - 1);
        p.box({table[entry][0], table[entry][1], table[entry][2]},
              {strip.x + x, strip.y, 1, strip.height});
    }
    p.outline(theme().shadow, {strip.x - 1, strip.y - 1, strip.width + 2, strip.height + 2});
}

// Everything here runs on the main thread except wake(), which the render worker calls. The
// methods change state and leave the drawing to present(), which repaints from that state on each
// pass of the loop.
class Studio {
  public:
    // layout_ must be set up before backend_, which takes its size, as the members' order ensures.
    // The cache is told the bytes of one frame, three per pixel, multiplied as size_t so that a
    // large picture does not overflow an int.
    Studio(StudioModel &model, const ShaderOps &ops, const StudioOptions &options)
        : model_(model), options_(options), layout_(options.width, options.height),
          backend_(layout_.width, layout_.height),
          cache_(options.firstFrame, options.lastFrame,
                 static_cast<std::size_t>(options.width) *
                     static_cast<std::size_t>(options.height) * 3,
                 options.cacheBytes),
          frame_(options.firstFrame) {
        buildRows();
        // Registered before the worker exists, because its callback reads wakeType_ from the other
        // thread.
        wakeType_ = SDL_RegisterEvents(1);
        worker_ = std::make_unique<RenderWorker>(ops, cache_, options.width, options.height,
                                                 [this] { wake(); });
        // The frame to show is named before the scene is handed over, so the worker knows which
        // one is wanted when it gets something to render.
        worker_->want(frame_);
        worker_->setScene(model_.scene());
    }
    ~Studio() {
        // The worker also holds a reference to cache_ and a callback into this object, so it has
        // to go while both are still whole.
        worker_.reset(); // before the textures and the window it wakes
        // run() can fail halfway and leave some of these null. Textures go before their renderer,
        // and the renderer before its window.
        if (picture_ != nullptr) SDL_DestroyTexture(picture_);
        if (ui_ != nullptr) SDL_DestroyTexture(ui_);
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        SDL_PumpEvents();
    }
    Studio(const Studio &) = delete;
    Studio &operator=(const Studio &) = delete;

    Result<void> run() {
        // Without this SDL would follow the closing of the window with SDL_QUIT, which handle()
        // takes as an order to close without asking, and the question about unsaved edits would be
        // lost.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // Centred on the screen's work area, never partly off it where it fits.
        int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
        // If SDL cannot tell the usable area, its own centring stays in force.
        if (SDL_Rect screen{}; SDL_GetDisplayUsableBounds(0, &screen) == 0) {
            const toolkit::Placement place = toolkit::placeOnScreen(
                {screen.x, screen.y, screen.w, screen.h}, layout_.width, layout_.height, 1);
            x = place.x;
            y = place.y;
        }
        window_ = SDL_CreateWindow(title().c_str(), x, y, layout_.width, layout_.height, 0);
        if (window_ == nullptr)
            return failure(std::string("cannot open a window: ") + SDL_GetError());
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ == nullptr)
            return failure(std::string("cannot draw in the window: ") + SDL_GetError());
        // The interface is a texture as large as the window with four bytes per pixel; the picture
        // has its own with three, matching the rendered image, so that a new frame is uploaded
        // without conversion here.
        ui_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                layout_.width, layout_.height);
        picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                     options_.width, options_.height);
        if (ui_ == nullptr || picture_ == nullptr)
            return failure(std::string("cannot draw in the window: ") + SDL_GetError());
        auto lastStep = std::chrono::steady_clock::now();
        while (!quit_) {
            SDL_Event event;
            // The wait is short while playing so that steps come on time. Otherwise 50 ms is
            // enough, but it may not be endless: a panel's channel and ending are looked at after
            // the wait, and neither sends an SDL event.
            if (SDL_WaitEventTimeout(&event, playing_ ? 10 : 50) != 0) {
                handle(event);
                // The queue is emptied before drawing, so a burst of mouse moves costs one repaint
                // rather than one apiece.
                while (!quit_ && SDL_PollEvent(&event) != 0)
                    handle(event);
            }
            if (panel_) checkPanel();
            if (playing_) {
                const auto now = std::chrono::steady_clock::now();
                // A scene without a usable rate plays at 30, which also keeps the division below
                // from dividing by zero. At 25 frames a second a step falls due after 0.04 s.
                const double fps = model_.scene().fps > 0 ? model_.scene().fps : 30;
                if (std::chrono::duration<double>(now - lastStep).count() >= 1 / fps) {
                    // Set even if step() finds the next frame not yet rendered; the next try then
                    // comes one frame time later.
                    lastStep = now;
                    step();
                }
            }
            present();
        }
        return {};
    }

  private:
    // Called from the render thread: one wake event queued at a time.
    void wake() {
        // exchange returns the old value, so of several calls before the main thread reacts just
        // the first queues an event. This keeps a fast renderer from flooding the queue.
        if (wakePending_.exchange(true)) return;
        SDL_Event event{};
        event.type = wakeType_;
        SDL_PushEvent(&event);
    }

    std::string title() const {
        return "Tintaro Studio - " + fs::path(model_.path()).filename().string() +
               (model_.modified() ? " *" : "");
    }
    void retitle() {
        // Called on each repaint, so the star for unsaved edits follows the model without any edit
        // or save having to announce it. The comparison spares the window system a call when
        // nothing changed.
        const std::string now = title();
        if (now != shownTitle_) SDL_SetWindowTitle(window_, now.c_str());
        shownTitle_ = now;
    }

    void handle(const SDL_Event &event) {
        // Tested before the switch because the type is given out at run time and cannot be a case
        // label. The event carries nothing: waking the loop is enough, since present() then looks
        // in the cache. Clearing the flag before that drawing means a frame finished meanwhile
        // queues a new event.
        if (event.type == wakeType_) {
            wakePending_ = false;
            return;
        }
        switch (event.type) {
        case SDL_QUIT:
            // SDL's word for SIGTERM or SIGINT (the last window's close is not
            // one here): the studio closes as Cancel would, asking nothing.
            return closeNow();
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) closeAsked();
            return;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT)
                mouseDown(event.button.x, event.button.y, event.button.clicks);
            return;
        case SDL_MOUSEBUTTONUP:
            // Done even while a panel is open, so a drag cannot outlive the button.
            dragging_ = false;
            return;
        case SDL_MOUSEMOTION:
            if (dragging_ && !busy()) setFrame(frameAt(event.motion.x));
            return;
        case SDL_MOUSEWHEEL:
            // SDL counts the wheel as positive away from the user, and scroll() as positive down
            // the list, hence the sign; a notch moves three rows.
            if (!busy()) scroll(-event.wheel.y * 3);
            return;
        case SDL_KEYDOWN:
            return keyDown(event.key.keysym);
        case SDL_TEXTINPUT:
            return typed(event.text.text);
        default:
            return;
        }
    }

    // While a panel is open the studio waits for it and takes no input.
    bool busy() const { return panel_.has_value(); }

    void closeAsked() {
        // A panel has to be ended first: its edit is not yet in the model, so modified() could not
        // tell of it.
        if (busy()) return;
        if (model_.modified())
            asking_ = Question::close;
        else
            quit_ = true;
    }

    void answerYes() {
        const Question asked = asking_;
        // Cleared before acting, so the question is gone whether or not the reload succeeds.
        asking_ = Question::none;
        if (asked == Question::close) quit_ = true;
        if (asked == Question::reload) reload();
    }

    // Reload drops the edits, so with edits it asks first.
    void reloadAsked() {
        if (model_.modified())
            asking_ = Question::reload;
        else
            reload();
    }

    void reload() {
        // On failure the rows, selection and worker are left alone and the reason goes to both the
        // status line and stderr.
        if (const Result<void> read = model_.reload(); !read) {
            status_ = describe(read.error());
            std::fprintf(stderr, "tintaro-host studio: %s\n", status_.c_str());
            return;
        }
        sceneReplaced();
        status_ = "reloaded " + model_.path();
    }

    // The model holds another scene (reloaded, or saved under a new name).
    void sceneReplaced() {
        buildRows();
        // The selection is a row number, so it may now stand on another shader; it is dropped just
        // when the new list is too short for it.
        if (selected_ >= static_cast<int>(rows_.size())) selected_ = -1;
        scroll_ = 0;
        worker_->setScene(model_.scene());
    }

    void buildRows() {
        rows_.clear();
        for (std::size_t s = 0; s < model_.surfaces().size(); ++s) {
            // A surface's own row comes before its shaders. Surfaces with two and one shaders give
            // (0,-1), (0,0), (0,1), (1,-1), (1,0).
            rows_.push_back({static_cast<int>(s), -1});
            for (std::size_t n = 0; n < model_.surfaces()[s].shaders.size(); ++n)
                rows_.push_back({static_cast<int>(s), static_cast<int>(n)});
        }
    }

    // Save As proposes NAME-copy.json; typing replaces the whole proposal first.
    void startNaming() {
        naming_ = true;
        // Marks the proposal as selected as a whole, so typing or Backspace clears it. For
        // scene.json the proposal is scene-copy.json.
        nameWhole_ = true;
        nameProblem_.clear();
        name_ = fs::path(model_.path()).stem().string() + "-copy.json";
        SDL_StartTextInput();
    }
    void endNaming() {
        naming_ = false;
        SDL_StopTextInput();
    }
    void typed(const char *text) {
        // SDL can deliver text outside the dialog too; it is dropped here.
        if (!naming_) return;
        if (nameWhole_) name_.clear();
        nameWhole_ = false;
        nameProblem_.clear();
        name_ += text;
    }
    void saveAsNamed() {
        if (const Result<void> saved = model_.saveAs(name_); !saved) {
            // The dialog stays open with the name as typed and shows the problem until the name is
            // changed or tried again.
            nameProblem_ = describe(saved.error());
            std::fprintf(stderr, "tintaro-host studio: %s\n", nameProblem_.c_str());
            return;
        }
        endNaming();
        // The model now stands for the new file, so the rows and the worker are brought in line
        // before its path is reported.
        sceneReplaced();
        status_ = "saved as " + model_.path();
        std::printf("wrote %s\n", escapeControls(model_.path()).c_str());
        for (const ShaderEntry *preset : presetsOf(model_))
            std::printf("wrote %s\n", escapeControls(preset->presetPath).c_str());
        // When stdout is a pipe it is buffered in blocks; the flush lets a reader see the lines
        // now rather than at exit.
        std::fflush(stdout);
    }

    // An open panel is cancelled (SIGTERM: its window cancels), and killed if
    // it does not end soon; no edit is kept and nothing is written.
    void closeNow() {
        if (panel_) {
            panel_->child.signal(SIGTERM);
            (void)panel_->child.stop(std::chrono::seconds(5));
            close(panel_->channel);
            // Emptied so that the checkPanel() test later in the same pass finds no panel and does
            // not touch the closed channel.
            panel_.reset();
        }
        quit_ = true;
    }

    void keyDown(const SDL_Keysym &key) {
        // The order of these tests sets which mode gets a key: an open panel swallows it, then the
        // question, then the naming dialog, and what remains are the shortcuts.
        if (busy()) return;
        const bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
        if (asking_ != Question::none) {
            if (enter) answerYes();
            if (key.sym == SDLK_ESCAPE) asking_ = Question::none;
            return;
        }
        if (naming_) {
            if (enter) return saveAsNamed();
            if (key.sym == SDLK_ESCAPE) return endNaming();
            if (key.sym == SDLK_BACKSPACE) {
                if (nameWhole_)
                    name_.clear();
                else if (!name_.empty())
                    name_.pop_back();
                nameWhole_ = false;
                nameProblem_.clear();
            }
            return;
        }
        const bool ctrl = (key.mod & KMOD_CTRL) != 0;
        // Must come before plain Ctrl+S, whose test would match with Shift held as well.
        if (key.sym == SDLK_s && ctrl && (key.mod & KMOD_SHIFT) != 0) return startNaming();
        if (key.sym == SDLK_s && ctrl) return save();
        if (key.sym == SDLK_r && ctrl) return reloadAsked();
        if (enter) return openSelected();
        switch (key.sym) {
        case SDLK_SPACE:
            playing_ = !playing_;
            return;
        case SDLK_LEFT:
            return setFrame(frame_ - 1);
        case SDLK_RIGHT:
            return setFrame(frame_ + 1);
        case SDLK_HOME:
            return setFrame(cache_.first());
        case SDLK_END:
            return setFrame(cache_.last());
        case SDLK_UP:
            return selectRow(selected_ > 0 ? selected_ - 1 : 0);
        case SDLK_DOWN:
            // With nothing selected (-1) this lands on row 0 if there is one; on the last row it
            // stays there.
            return selectRow(selected_ + 1 < static_cast<int>(rows_.size()) ? selected_ + 1
                                                                            : selected_);
        default:
            return;
        }
    }

    void mouseDown(int x, int y, int clicks) {
        if (busy()) return;
        if (asking_ != Question::none) {
            if (layout_.discard.contains(x, y)) answerYes();
            if (layout_.keep.contains(x, y)) asking_ = Question::none;
            return;
        }
        if (naming_) {
            if (layout_.nameSave.contains(x, y)) saveAsNamed();
            if (layout_.nameCancel.contains(x, y)) endNaming();
            return;
        }
        if (layout_.picture.contains(x, y)) {
            // The click is made relative to the picture's corner. As the picture is shown
            // unscaled, these are also the pixels of the rendered image.
            const int surface = pickSurface(model_.scene(), options_.width, options_.height,
                                            x - layout_.picture.x, y - layout_.picture.y);
            if (surface < 0) return selectRow(-1);
            // Finds the surface's own row, the one with shader -1, so a click in the picture
            // selects the surface and not one of its shaders.
            for (std::size_t r = 0; r < rows_.size(); ++r)
                if (rows_[r].surface == surface && rows_[r].shader < 0)
                    return selectRow(static_cast<int>(r));
            return;
        }
        if (layout_.list.contains(x, y)) {
            // The reverse of drawList's placing, with the same inset of 2. With the list at y 8
            // and scroll_ 3, a click at y 50 gives (50 - 8 - 2) / 18 = 2, so row 5.
            const int row = (y - layout_.list.y - 2) / rowHeight + scroll_;
            if (row < 0 || row >= static_cast<int>(rows_.size())) return selectRow(-1);
            selectRow(row);
            // A double click opens a shader's row but just selects a surface's row; Enter opens
            // either.
            if (clicks >= 2 && rows_[static_cast<std::size_t>(row)].shader >= 0) openSelected();
            return;
        }
        if (layout_.play.contains(x, y)) {
            playing_ = !playing_;
            return;
        }
        if (layout_.slider.contains(x, y)) {
            // The knob jumps to the pointer at once, and further motion moves it until the button
            // is released, even outside the slider.
            dragging_ = true;
            setFrame(frameAt(x));
        }
    }

    int visibleRows() const { return (layout_.list.height - 4) / rowHeight; }

    void scroll(int by) {
        // The furthest scroll that still fills the list: 30 rows with 26 visible give 4. A list
        // that fits gives 0 and does not scroll.
        const int most = std::max(0, static_cast<int>(rows_.size()) - visibleRows());
        scroll_ = std::clamp(scroll_ + by, 0, most);
    }

    void selectRow(int row) {
        // -1 deselects and leaves the scroll alone. Otherwise the list scrolls just far enough:
        // with 26 visible from row 0, choosing row 26 makes row 1 the first.
        selected_ = row;
        if (row < 0) return;
        if (row < scroll_) scroll_ = row;
        if (row >= scroll_ + visibleRows()) scroll_ = row - visibleRows() + 1;
    }

    int frameAt(int x) const {
        const int span = cache_.last() - cache_.first();
        const int track = layout_.slider.width - knobWidth;
        if (span == 0 || track <= 0) return cache_.first();
        // Half the knob is taken off so that its middle sits under the pointer, and the clamp lets
        // a drag run past the ends.
        const int along = std::clamp(x - layout_.slider.x - knobWidth / 2, 0, track);
        // Adding half the track rounds to the nearest frame. With frames 1 to 101 and a slider 726
        // wide at x 72, the track is 714; x 440 is 362 along, 50.7 frames, which rounds to 51 and
        // gives frame 52.
        return cache_.first() + (along * span + track / 2) / track;
    }

    void setFrame(int frame) {
        // Callers may pass a number one past either end, as the arrow keys do. The test after it
        // spares the worker a request for the frame it was last asked for.
        frame = std::clamp(frame, cache_.first(), cache_.last());
        if (frame == frame_) return;
        frame_ = frame;
        worker_->want(frame_);
    }

    // Playing shows the next frame once it is rendered, so the animation
    // plays as fast as the frames come, at most at the scene's rate.
    void step() {
        const int next = frame_ < cache_.last() ? frame_ + 1 : cache_.first();
        // A frame not in the cache is not requested here: the current one stays up and a later
        // step tries again. After the last frame it wraps to the first.
        if (cache_.find(next) != nullptr) setFrame(next);
    }

    // Enter on a surface opens its first shader.
    void openSelected() {
        if (selected_ < 0) {
            status_ = "select a surface or a shader first (click the picture or the list)";
            return;
        }
        const Row row = rows_[static_cast<std::size_t>(selected_)];
        const int shader = row.shader >= 0 ? row.shader : 0;
        // Catches a surface without shaders, where the default of 0 would index past the end.
        if (shader >=
            static_cast<int>(
                model_.surfaces()[static_cast<std::size_t>(row.surface)].shaders.size())) {
            status_ = "surface '" + model_.surfaces()[static_cast<std::size_t>(row.surface)].name +
                      "' has no shader";
            return;
        }
        openPanel(row.surface, shader);
    }

    // Expects no panel to be open, which its callers ensure through busy(). panel_ is filled last,
    // so a failure before that leaves the studio taking input as before.
    void openPanel(int surface, int shader) {
        Result<PanelChannel> channel = openPanelChannel();
        if (!channel) {
            status_ = describe(channel.error());
            return;
        }
        PanelSession session;
        session.channel = channel->studio;
        session.surface = surface;
        session.shader = shader;
        std::string name;
        const std::string scene = model_.editableText(surface, name);
        // Asked once and remembered, since the executable stays the same for the studio's life.
        // Where the panel does not take a frame, the request goes without one.
        if (!frameChecked_) {
            panelTakesFrame_ = panelTakesFrame(options_.executable);
            frameChecked_ = true;
        }
        PanelRequest request;
        request.executable = options_.executable;
        request.scene = model_.path();
        // The name that editableText gave, not the one in the list, since the panel looks the
        // surface up in that text.
        request.surface = name;
        request.shader = shader;
        if (panelTakesFrame_) request.frame = frame_;
        request.module = options_.module;
        request.channel = channel->panel;
        Result<process::Child> child = startPanel(request);
        // The studio uses just its own end from here on. Closed before the result is looked at, so
        // that a failed start does not leave it open.
        close(channel->panel);
        if (!child) {
            status_ = describe(child.error());
            close(session.channel);
            return;
        }
        session.child = std::move(*child);
        // A panel that ends before it read the scene has its failure told below.
        if (const Result<void> sent = sendScene(session.channel, scene); !sent)
            std::fprintf(stderr, "tintaro-host studio: %s\n", describe(sent.error()).c_str());
        playing_ = false;
        dragging_ = false;
        status_ = "The panel is open: editing " + shaderName(surface, shader) + "...";
        // From here busy() is true and input is held off until checkPanel() or closeNow() empties
        // this.
        panel_ = std::move(session);
    }

    std::string shaderName(int surface, int shader) const {
        const SurfaceEntry &entry = model_.surfaces()[static_cast<std::size_t>(surface)];
        return "surface '" + entry.name + "'" +
               (entry.shaders.size() > 1 ? ", shader " + std::to_string(shader + 1) : "");
    }

    // On the panel's OK (exit 0, a block handed back) its shader's settings
    // come into the scene, which renders anew; on Cancel nothing changes.
    void checkPanel() {
        // Taken while the panel runs, so that a large block never fills the channel.
        const Result<bool> more =
            panel_->failed ? Result<bool>(false) : receiveSome(panel_->channel, panel_->block);
        if (!more) {
            // Remembered so that the channel is not read again and the error not printed on each
            // pass; the child is still polled until it ends.
            panel_->failed = true;
            std::fprintf(stderr, "tintaro-host studio: %s\n", describe(more.error()).c_str());
        }
        const std::optional<process::Ending> ended = panel_->child.poll();
        if (!ended) return;
        // Taken out of panel_ first, so whichever way this ends, the studio accepts input again.
        PanelSession session = std::move(*panel_);
        panel_.reset();
        // What the panel sent before it ended.
        if (!session.failed) {
            // The panel may have written between the read above and its ending, so without this
            // second read the tail of the block could be missing.
            const Result<bool> rest = receiveSome(session.channel, session.block);
            if (!rest)
                std::fprintf(stderr, "tintaro-host studio: %s\n", describe(rest.error()).c_str());
            session.failed = !rest;
        }
        close(session.channel);
        const std::string name = shaderName(session.surface, session.shader);
        // Tested before the block is looked at: a block from a failed panel or a broken channel
        // may be cut short and is thrown away.
        if (!ended->succeeded() || session.failed) {
            status_ = "the panel of " + name + " failed; nothing changed";
            std::fprintf(stderr, "tintaro-host studio: %s\n", status_.c_str());
            return;
        }
        // Cancel ends with success too, so an empty block is what tells it from an edit.
        if (session.block.empty()) {
            status_ = "nothing changed in " + name;
            return;
        }
        // Three outcomes: refused, with the model as it was; changed, which alone sends the worker
        // a new scene; or equal to what was there, which spares a rendering.
        const Result<bool> taken = model_.takeBlock(session.surface, session.shader, session.block);
        if (!taken) {
            status_ = describe(taken.error());
            std::fprintf(stderr, "tintaro-host studio: %s\n", status_.c_str());
        } else if (*taken) {
            worker_->setScene(model_.scene());
            status_ = name + " edited";
            // The others naming its preset file changed with it.
            for (const auto &[s, n] : model_.sharers(session.surface, session.shader))
                status_ += ", and " + shaderName(s, n) + " (the same preset)";
        } else {
            status_ = "nothing changed in " + name;
        }
    }

    void save() {
        const Result<void> saved = model_.save();
        if (!saved) {
            // The star in the title stays as long as the model still counts as modified, so a
            // failed save remains visible there too.
            status_ = describe(saved.error());
            std::fprintf(stderr, "tintaro-host studio: %s\n", status_.c_str());
            return;
        }
        status_ = "saved " + model_.path();
        std::printf("wrote %s\n", escapeControls(model_.path()).c_str());
        std::fflush(stdout);
    }

    void draw() {
        Painter p(backend_);
        const toolkit::Theme &look = theme();
        p.box(look.background, {0, 0, layout_.width, layout_.height});
        // Black until the first frame arrives; present() lays the rendered picture over this area
        // afterwards.
        p.box({0, 0, 0}, layout_.picture);
        drawList(p);
        p.button(layout_.play, playing_, busy());
        p.textCentred(playing_ ? "Stop" : "Play", look.text, layout_.play);
        drawSlider(p);
        p.textIn("frame " + std::to_string(frame_), look.text, layout_.frameLabel, 6);
        const RenderProgress progress = worker_->progress();
        const std::string failed = worker_->failure();
        if (!failed.empty()) {
            p.textIn(failed, look.text, layout_.progress, 0);
        } else if (progress.framesDone < progress.frames) {
            p.well(layout_.progress, false, false);
            // The rows of the frame in work count as a fraction of it. With 3 of 10 frames done
            // and 120 of 480 rows, the share is (3 + 0.25) / 10 = 0.325, or 287 of 884 pixels.
            // Before the row count is known the fraction is 0.
            const double rows =
                progress.rows > 0 ? static_cast<double>(progress.rowsDone) / progress.rows : 0;
            const double share = (progress.framesDone + rows) / progress.frames;
            const Rect inner = {layout_.progress.x + 2, layout_.progress.y + 2,
                                layout_.progress.width - 4, layout_.progress.height - 4};
            p.box(look.accent,
                  {inner.x, inner.y, static_cast<int>(inner.width * share), inner.height});
        }
        p.textIn(statusLine(), look.text, layout_.status, 0);
        // Drawn last to lie over the list and controls. The picture would still cover them, so
        // present() copies the dialog's area once more.
        if (asking_ != Question::none) drawQuestion(p);
        if (naming_) drawNaming(p);
    }

    // The status, and once frames have been dropped for the cache's budget, so.
    std::string statusLine() const {
        if (cache_.dropped() == 0) return status_;
        const std::string note = "frames dropped: the cache keeps " +
                                 std::to_string(cache_.capacity()) + " of " +
                                 std::to_string(cache_.size()) + " (--cache-mb)";
        return status_.empty() ? note : status_ + "; " + note;
    }

    void drawList(Painter &p) {
        const toolkit::Theme &look = theme();
        p.well(layout_.list, false, false);
        // The rows from scroll_ on, or as many as fit. Near the end of the list fewer remain than
        // would fit.
        const int shown = std::min(static_cast<int>(rows_.size()) - scroll_, visibleRows());
        for (int i = 0; i < shown; ++i) {
            const int r = scroll_ + i;
            const Row row = rows_[static_cast<std::size_t>(r)];
            const Rect place{layout_.list.x + 2, layout_.list.y + 2 + i * rowHeight,
                             layout_.list.width - 4, rowHeight};
            const bool selected = r == selected_;
            if (selected) p.box(look.accent, place);
            const Rgb ink = selected ? look.accentText : look.text;
            const SurfaceEntry &surface = model_.surfaces()[static_cast<std::size_t>(row.surface)];
            if (row.shader < 0)
                p.textIn(surface.name, ink, place, 4);
            else
                drawShaderRow(p, row, place, ink);
        }
    }

    // The label clipped short of the swatch strip at the row's right end.
    void drawShaderRow(Painter &p, const Row &row, Rect place, Rgb ink) {
        constexpr int swatchWidth = 40;
        const SurfaceEntry &surface = model_.surfaces()[static_cast<std::size_t>(row.surface)];
        Result<SettingsData> read = blockSettings(model_.block(row.surface, row.shader));
        std::optional<SettingsData> settings;
        // A block that cannot be read leaves this empty, and the row is then drawn without channel
        // text and swatch.
        if (read) settings = std::move(read).value();
        const Rect strip{place.right() - swatchWidth - 4, place.y + 4, swatchWidth,
                         place.height - 8};
        std::string label = shaderLabel(surface.shaders[static_cast<std::size_t>(row.shader)],
                                        static_cast<std::size_t>(row.shader),
                                        !model_.sharers(row.surface, row.shader).empty(), settings);
        constexpr int indent = 20;
        // The room left between the indent and the strip, with a gap of 4: 168 pixels in a row 236
        // wide.
        const int room = strip.x - 4 - place.x - indent;
        if (p.measure(label).width > room) {
            // The dots are measured along with the text so the result fits with them. For a
            // two-byte letter the inner loop drops the second byte and the last line the first;
            // its size test leaves a byte for that last line to remove.
            while (!label.empty() && p.measure(label + "...").width > room) {
                // A whole character at a time, never half of one in UTF-8.
                while (label.size() > 1 &&
                       (static_cast<unsigned char>(label.back()) & 0xC0) == 0x80)
                    label.pop_back();
                label.pop_back();
            }
            label += "...";
        }
        p.textIn(label, ink, place, indent);
        if (settings) drawSwatch(p, *settings, strip);
    }

    void drawSlider(Painter &p) {
        const Rect &s = layout_.slider;
        p.well({s.x, s.y + s.height / 2 - 3, s.width, 6}, false, false);
        const int span = cache_.last() - cache_.first();
        const int track = s.width - knobWidth;
        // The reverse of frameAt(): frame 52 of 1 to 101 on a track of 714 puts the knob at 51 *
        // 714 / 100 = 364. A single frame leaves it at the left end.
        const int along = span > 0 ? (frame_ - cache_.first()) * track / span : 0;
        p.button({s.x + along, s.y + 2, knobWidth, s.height - 4}, dragging_, false);
    }

    void drawQuestion(Painter &p) {
        const toolkit::Theme &look = theme();
        const Rect &q = layout_.question;
        p.box(look.background, q);
        p.outline(look.shadow, q);
        const bool reloading = asking_ == Question::reload;
        p.textCentred(reloading ? "Reload from disk?" : "Discard changes?", look.text,
                      {q.x, q.y + 8, q.width, 18});
        p.textCentred("The edits since the last save are not kept.", look.text,
                      {q.x, q.y + 26, q.width, 18});
        p.button(layout_.keep, false, false);
        p.textCentred("Keep Editing", look.text, layout_.keep);
        p.button(layout_.discard, false, false);
        p.textCentred(reloading ? "Reload" : "Discard", look.text, layout_.discard);
    }

    // The new name, and the names the presets get beside it, to confirm.
    void drawNaming(Painter &p) {
        const toolkit::Theme &look = theme();
        const Rect &q = layout_.naming;
        p.box(look.background, q);
        p.outline(look.shadow, q);
        p.textIn("Save As, in the scene's folder:", look.text, {q.x, q.y + 6, q.width, 18}, 12);
        p.well(layout_.nameField, false, false);
        const Rect text{layout_.nameField.x + 2, layout_.nameField.y + 2,
                        layout_.nameField.width - 4, layout_.nameField.height - 4};
        // The untouched proposal is shown like selected text, as a sign that typing will replace
        // it.
        if (nameWhole_) p.box(look.accent, text);
        p.textIn(name_, nameWhole_ ? look.accentText : look.text, text, 4);
        int y = layout_.nameField.bottom() + 6;
        const Rect lines{q.x, y, q.width, 16};
        if (!nameProblem_.empty()) {
            p.textIn(nameProblem_, look.text, lines, 12);
        } else {
            // Worked out afresh on each repaint, so the list follows the name while it is typed.
            const auto copies = model_.presetCopies(name_);
            p.textIn(copies.empty() ? "The scene names no preset file."
                                    : "Its presets are written beside it as:",
                     look.text, lines, 12);
            // Stops before a line would run into the buttons; the dialog has room for seven, and
            // further copies are not listed.
            for (std::size_t i = 0; i < copies.size() && y + 32 < layout_.nameSave.y; ++i) {
                y += 16;
                p.textIn(fs::path(copies[i].first).filename().string() + "  ->  " +
                             fs::path(copies[i].second).filename().string(),
                         look.text, {q.x, y, q.width, 16}, 24);
            }
        }
        p.button(layout_.nameCancel, false, false);
        p.textCentred("Cancel", look.text, layout_.nameCancel);
        p.button(layout_.nameSave, false, false);
        p.textCentred("Save", look.text, layout_.nameSave);
    }

    void present() {
        retitle();
        // Pointers are compared, so an image is uploaded once. shown_ keeps it alive even after
        // the cache drops it, which also means a new image cannot turn up at the same address and
        // be taken for the old one.
        if (const std::shared_ptr<const Image> picture = cache_.find(frame_);
            picture != nullptr && picture != shown_) {
            shown_ = picture; // until then the last picture stays, so nothing flickers
            SDL_UpdateTexture(picture_, nullptr, shown_->rgb.data(), shown_->width * 3);
        }
        draw();
        SDL_UpdateTexture(ui_, nullptr, backend_.pixels(), backend_.stride());
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, ui_, nullptr, nullptr);
        if (shown_ != nullptr) {
            const SDL_Rect place{layout_.picture.x, layout_.picture.y, options_.width,
                                 options_.height};
            SDL_RenderCopy(renderer_, picture_, nullptr, &place);
        }
        // The order makes the effect: interface, picture, a dark veil over both, then the dialog's
        // area copied again from the interface texture, so that it alone stays bright. At 80 of
        // 255 the veil takes away about a third of the brightness.
        if (asking_ != Question::none || naming_) { // over everything veiled, the picture too
            const Rect &over = naming_ ? layout_.naming : layout_.question;
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 80);
            SDL_RenderFillRect(renderer_, nullptr);
            const SDL_Rect q{over.x, over.y, over.width, over.height};
            SDL_RenderCopy(renderer_, ui_, &q, &q);
        }
        SDL_RenderPresent(renderer_);
    }

    // A reference: the caller's model must outlive the studio, which changes it in place.
    StudioModel &model_;
    StudioOptions options_;
    Layout layout_;
    toolkit::CairoBackend backend_;
    FrameCache cache_;
    // Created in the constructor's body rather than its initialiser list, so that the members
    // declared below, such as the wake flag, exist before its thread can call back.
    std::unique_ptr<RenderWorker> worker_;
    std::vector<Row> rows_;
    int frame_;
    // An index into rows_, with -1 for no selection; scroll_ is the index of the first row shown.
    int selected_ = -1;
    int scroll_ = 0;
    bool playing_ = false, dragging_ = false, quit_ = false;
    Question asking_ = Question::none;
    bool naming_ = false, nameWhole_ = false; // Save As: its dialog, the proposal untouched
    std::string name_, nameProblem_;
    std::string status_, shownTitle_;
    std::optional<PanelSession> panel_;
    bool frameChecked_ = false, panelTakesFrame_ = false;
    Uint32 wakeType_ = 0;
    // Set on the render thread and cleared on the main thread, hence atomic.
    std::atomic<bool> wakePending_{false};
    SDL_Window *window_ = nullptr;
    SDL_Renderer *renderer_ = nullptr;
    SDL_Texture *ui_ = nullptr, *picture_ = nullptr;
    std::shared_ptr<const Image> shown_;
};

} // namespace

// The front end is let go at once; the caller learns just whether it could be made, and if not,
// why.
Result<void> startStudioVideo() {
    // The toolkit's window start-up: the same rules and messages as the panel's window.
    if (Result<std::unique_ptr<toolkit::FrontEnd>> video = toolkit::makeWindowFrontEnd(); !video)
        return video.error();
    return {};
}

// Returns when the window has closed, or with an error if it could not be set up. The studio is
// destroyed on the way out, so by then its worker is gone and the model belongs to the caller
// alone.
Result<void> runStudio(StudioModel &model, const ShaderOps &ops, const StudioOptions &options) {
    Studio studio(model, ops, options);
    return studio.run();
}

} // namespace tintaro::host::studio
