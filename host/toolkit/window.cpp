#include "host/toolkit/window.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/toolkit/message_box.h"
#include "host/toolkit/screen_fit.h"

namespace tintaro::host::toolkit {

namespace {

Result<void> startVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return {};
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        return failure("no display to open a window on (DISPLAY is not set)");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return failure(std::string("cannot start SDL video: ") + SDL_GetError());
    // When the display cannot be reached SDL falls back to a driver whose
    // windows nobody sees, and the panel would wait for ever.
    const char *driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver != nullptr ? driver : "";
    if (name != "x11" && name != "wayland") {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        const char *display = std::getenv("DISPLAY");
        return failure("cannot reach the display" +
                       (display != nullptr ? " \"" + std::string(display) + "\"" : std::string()) +
                       " (SDL offers only its \"" + name + "\" video driver)");
    }
    return {};
}

std::optional<Key> keyOf(const SDL_KeyboardEvent &event) {
    switch (event.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::enter;
    case SDLK_ESCAPE:
        return Key::escape;
    case SDLK_TAB:
        return (event.keysym.mod & KMOD_SHIFT) != 0 ? Key::backTab : Key::tab;
    case SDLK_BACKSPACE:
        return Key::backspace;
    case SDLK_DELETE:
        return Key::deleteKey;
    case SDLK_LEFT:
        return Key::left;
    case SDLK_RIGHT:
        return Key::right;
    case SDLK_UP:
        return Key::up;
    case SDLK_DOWN:
        return Key::down;
    case SDLK_HOME:
        return Key::home;
    case SDLK_END:
        return Key::end;
    case SDLK_a:
        if ((event.keysym.mod & KMOD_CTRL) != 0) return Key::selectAll;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Shift as SDL holds it when the input arrived.
Modifiers held() { return {(SDL_GetModState() & KMOD_SHIFT) != 0}; }

class WindowFrontEnd final : public FrontEnd {
  public:
    ~WindowFrontEnd() override {
        if (kept_ != nullptr && SDL_WasInit(SDL_INIT_VIDEO) != 0) destroyWindow(*kept_);
    }

    void run(Panel &panel, Modal &modal) override {
        modal_ = &modal;
        if (panel.insideParent && !shown_.empty()) return runInside(panel, *shown_.back());
        panel.repaint();
        // The window's close button asks first (closeAsked); it alone must not end the run.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        const bool outer = shown_.empty();
        std::unique_ptr<Shown> owned;
        if (outer && kept_ != nullptr) {
            // Opened again after an undo: the same window, where the user left it.
            owned = std::move(kept_);
            SDL_SetWindowTitle(owned->window, modal_->windowTitle(panel).c_str());
        } else {
            owned = openWindow(panel, outer);
            if (owned == nullptr) return panel.close(0);
        }
        Shown &shown = *owned;
        shown.panel = &panel;
        const int scale = shown.scale;
        shown_.push_back(&shown);
        SDL_StartTextInput();
        while (!panel.closing && !modal_->runFailed()) {
            pump(panel, shown, {});
            if (panel.closing) break;
            const bool paneChanged = pollPane();
            // The windows under a dialog show what it changes in their panels as it goes.
            for (Shown *under : shown_) {
                if (under == &shown) break;
                const bool changed =
                    under->panel->dirty && update(*under->panel, under->renderer, under->picture);
                if (changed || (paneChanged && under == shown_.front())) present(*under);
            }
            if (!update(panel, shown.renderer, shown.picture)) continue;
            if (shown.picture.resized) {
                shown.picture.resized = false;
                const SDL_Point size = layoutSize(shown);
                SDL_RenderSetLogicalSize(shown.renderer, size.x, size.y);
                SDL_SetWindowSize(shown.window, size.x * scale, size.y * scale);
            }
            present(shown);
        }
        shown_.pop_back();
        if (!panel.closing) panel.close(0);
        if (outer && modal_->restarting() && !modal_->runFailed()) {
            kept_ = std::move(owned);
            return;
        }
        destroyWindow(shown);
        // The keyboard goes back to the window below, with or without a window manager.
        if (!shown_.empty()) {
            SDL_RaiseWindow(shown_.back()->window);
            SDL_SetWindowInputFocus(shown_.back()->window);
        }
        SDL_PumpEvents();
    }

  private:
    // A panel's last picture as a texture of its size.
    struct Picture {
        SDL_Texture *texture = nullptr;
        int width = 0, height = 0;
        bool resized = false; // made anew at another size since last asked
    };
    struct Shown {
        Panel *panel = nullptr;
        SDL_Window *window = nullptr;
        SDL_Renderer *renderer = nullptr;
        Uint32 id = 0;
        int scale = 1; // as the window opened
        Picture picture;
        bool withPane = false; // the outermost window, when a preview pane is set
        SDL_Texture *pane = nullptr;
    };
    static constexpr int paneGap = 8;

    std::unique_ptr<Shown> openWindow(Panel &panel, bool outer) {
        auto shown = std::make_unique<Shown>();
        shown->panel = &panel;
        shown->withPane = outer && modal_->pane().width > 0;
        shown->picture.width = panel.surfaceWidth();
        shown->picture.height = panel.surfaceHeight();
        const SDL_Point size = layoutSize(*shown);
        // A dialog's window takes the scale of the panel it opens over.
        const Placement place =
            placeFor(size, outer ? modal_->windowScale() : shown_.front()->scale);
        shown->scale = place.scale;
        shown->window =
            SDL_CreateWindow(modal_->windowTitle(panel).c_str(), place.x, place.y,
                             size.x * shown->scale, size.y * shown->scale, SDL_WINDOW_RESIZABLE);
        shown->picture.width = shown->picture.height = 0;
        if (shown->window == nullptr) {
            modal_->failRun(failure(std::string("cannot open a window: ") + SDL_GetError()));
            return nullptr;
        }
        shown->renderer = SDL_CreateRenderer(shown->window, -1, SDL_RENDERER_SOFTWARE);
        if (shown->renderer == nullptr) {
            modal_->failRun(failure(std::string("cannot draw in the window: ") + SDL_GetError()));
            SDL_DestroyWindow(shown->window);
            return nullptr;
        }
        // The panel is drawn at the largest whole scale the window holds, centred;
        // SDL gives mouse positions in the panel's pixels.
        SDL_RenderSetIntegerScale(shown->renderer, SDL_TRUE);
        shown->id = SDL_GetWindowID(shown->window);
        return shown;
    }

    static void destroyWindow(Shown &shown) {
        if (shown.picture.texture != nullptr) SDL_DestroyTexture(shown.picture.texture);
        if (shown.pane != nullptr) SDL_DestroyTexture(shown.pane);
        SDL_DestroyRenderer(shown.renderer);
        SDL_DestroyWindow(shown.window);
    }

    // The panel's picture, and the preview pane to its right.
    SDL_Point layoutSize(const Shown &shown) {
        if (!shown.withPane) return {shown.picture.width, shown.picture.height};
        const Client::Pane pane = modal_->pane();
        return {shown.picture.width + pane.width + 2 * paneGap,
                std::max(shown.picture.height, pane.height + 2 * paneGap)};
    }

    void present(Shown &shown) {
        draw(shown);
        SDL_RenderPresent(shown.renderer);
    }

    // The window's ground, its panel's last picture and the preview pane, not yet shown.
    void draw(Shown &shown) {
        clear(shown.renderer);
        const SDL_Rect place{0, 0, shown.picture.width, shown.picture.height};
        if (shown.picture.texture != nullptr)
            SDL_RenderCopy(shown.renderer, shown.picture.texture, nullptr, &place);
        if (shown.withPane && shown.pane != nullptr) {
            const Client::Pane pane = modal_->pane();
            const SDL_Rect box{shown.picture.width + paneGap, paneGap, pane.width, pane.height};
            SDL_RenderCopy(shown.renderer, shown.pane, nullptr, &box);
        }
    }

    // A new preview picture into the outermost window's pane; whether there was one.
    bool pollPane() {
        const Client::Pane pane = modal_->pane();
        if (pane.width <= 0 || shown_.empty() || !shown_.front()->withPane) return false;
        if (!modal_->pollPane(paneImage_) || paneImage_.width <= 0 || paneImage_.height <= 0 ||
            paneImage_.rgb.size() != static_cast<std::size_t>(paneImage_.width) *
                                         static_cast<std::size_t>(paneImage_.height) * 3)
            return false;
        Shown &outer = *shown_.front();
        int w = 0, h = 0;
        if (outer.pane != nullptr) SDL_QueryTexture(outer.pane, nullptr, nullptr, &w, &h);
        if (outer.pane == nullptr || w != paneImage_.width || h != paneImage_.height) {
            if (outer.pane != nullptr) SDL_DestroyTexture(outer.pane);
            outer.pane =
                SDL_CreateTexture(outer.renderer, SDL_PIXELFORMAT_RGB24,
                                  SDL_TEXTUREACCESS_STREAMING, paneImage_.width, paneImage_.height);
            if (outer.pane == nullptr) return false;
        }
        SDL_UpdateTexture(outer.pane, nullptr, paneImage_.rgb.data(), paneImage_.width * 3);
        return true;
    }

    // Repaints what changed and copies it into picture; false when there is none.
    static bool update(Panel &panel, SDL_Renderer *renderer, Picture &picture) {
        panel.repaintIfNeeded();
        const int w = panel.surfaceWidth(), h = panel.surfaceHeight();
        if (picture.texture == nullptr || w != picture.width || h != picture.height) {
            if (picture.texture != nullptr) SDL_DestroyTexture(picture.texture);
            picture.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                SDL_TEXTUREACCESS_STREAMING, w, h);
            picture.width = w;
            picture.height = h;
            picture.resized = true;
            panel.repaint();
        }
        if (picture.texture == nullptr) return false;
        CairoBackend &surface = panel.surface();
        if (surface.width() != w || surface.height() != h) return false;
        SDL_UpdateTexture(picture.texture, nullptr, surface.pixels(), surface.stride());
        return true;
    }

    // The scale (1 or 2 as asked, else the one the screen holds) and the place on
    // the screen's work area of a window of size at 1x, preview pane and all.
    static Placement placeFor(SDL_Point size, int asked) {
        SDL_Rect screen{};
        if (SDL_GetDisplayUsableBounds(0, &screen) != 0)
            return {asked == 2 ? 2 : 1, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED};
        return placeOnScreen({screen.x, screen.y, screen.w, screen.h}, size.x, size.y, asked);
    }

    // The window's ground around the panel.
    static void clear(SDL_Renderer *renderer) {
        const Rgb ground = theme().background;
        SDL_SetRenderDrawColor(renderer, ground.r, ground.g, ground.b, 255);
        SDL_RenderClear(renderer);
    }

    // Waits a little for input and gives it all to panel, drawn at offset in
    // the window of shown (in the pixels of its panel).
    void pump(Panel &panel, const Shown &shown, SDL_Point offset) {
        SDL_Event event;
        // A preview's pictures are looked for between waits: short ones then.
        if (SDL_WaitEventTimeout(&event, modal_->pane().width > 0 ? 5 : 50) == 0) return;
        handle(panel, event, shown, offset);
        while (!panel.closing && SDL_PollEvent(&event) != 0)
            handle(panel, event, shown, offset);
    }

    // A box over the panel of outer, in its window: the panel's last
    // picture veiled, the box centred on it, taking all input.
    void runInside(Panel &box, Shown &outer) {
        box.repaint();
        Picture picture;
        while (!box.closing && !modal_->runFailed()) {
            const SDL_Rect place{(outer.picture.width - box.surfaceWidth()) / 2,
                                 (outer.picture.height - box.surfaceHeight()) / 3,
                                 box.surfaceWidth(), box.surfaceHeight()};
            pump(box, outer, {place.x, place.y});
            if (box.closing) break;
            pollPane();
            if (!update(box, outer.renderer, picture)) continue;
            draw(outer);
            SDL_SetRenderDrawBlendMode(outer.renderer, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(outer.renderer, 0, 0, 0, 80);
            SDL_RenderFillRect(outer.renderer, nullptr);
            SDL_RenderCopy(outer.renderer, picture.texture, nullptr, &place);
            SDL_SetRenderDrawColor(outer.renderer, 40, 40, 48, 255);
            const SDL_Rect frame{place.x - 1, place.y - 1, place.w + 2, place.h + 2};
            SDL_RenderDrawRect(outer.renderer, &frame);
            SDL_SetRenderDrawColor(outer.renderer, 0, 0, 0, 255);
            SDL_RenderPresent(outer.renderer);
        }
        if (!box.closing) box.close(0);
        if (picture.texture != nullptr) SDL_DestroyTexture(picture.texture);
        outer.panel->dirty = true;
    }

    void handle(Panel &panel, const SDL_Event &event, const Shown &shown, SDL_Point offset) {
        const Uint32 id = shown.id;
        switch (event.type) {
        case SDL_QUIT:
            // Asked to quit (SIGTERM, say): every panel open closes, not only this one.
            for (Panel *open : modal_->open)
                if (open != &panel) open->close(0);
            return panel.answer(0);
        case SDL_WINDOWEVENT:
            if (event.window.windowID != id) return;
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) return closeAsked(panel);
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED) panel.dirty = true;
            return;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.windowID != id || event.button.button != SDL_BUTTON_LEFT) return;
            return panel.mouseDown(event.button.x - offset.x, event.button.y - offset.y,
                                   event.button.clicks >= 2 ? 2 : 1, held());
        case SDL_MOUSEBUTTONUP:
            if (event.button.windowID != id || event.button.button != SDL_BUTTON_LEFT) return;
            return panel.mouseUp(event.button.x - offset.x, event.button.y - offset.y);
        case SDL_MOUSEMOTION:
            if (event.motion.windowID != id) return;
            // Without a button held the pointer only hovers: tooltips follow it.
            if ((event.motion.state & SDL_BUTTON_LMASK) == 0)
                return panel.hover(event.motion.x - offset.x, event.motion.y - offset.y);
            return panel.mouseMove(event.motion.x - offset.x, event.motion.y - offset.y, held());
        case SDL_MOUSEWHEEL:
            if (event.wheel.windowID != id) return;
            return wheel(panel,
                         event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y
                                                                         : event.wheel.y,
                         shown.renderer, offset);
        case SDL_KEYDOWN:
            if (event.key.windowID != id) return;
            // Ctrl+Z undoes the last edit, Ctrl+Shift+Z redoes it.
            if (event.key.keysym.sym == SDLK_z && (event.key.keysym.mod & KMOD_CTRL) != 0)
                return modal_->requestHistory((event.key.keysym.mod & KMOD_SHIFT) != 0);
            if (const std::optional<Key> key = keyOf(event.key)) panel.key(*key, held());
            return;
        case SDL_TEXTINPUT:
            if (event.text.windowID != id) return;
            return panel.typeText(event.text.text);
        default:
            return;
        }
    }

    // The window's close button: Cancel, once the user agrees to lose what
    // the panel may hold.
    void closeAsked(Panel &panel) {
        if (panel.insideParent || !panel.touched) return panel.answer(0);
        bool discard = false;
        {
            const Modal::Unobserved asking(*modal_);
            discard = askToDiscard(*panel.services, *modal_);
        }
        if (discard) panel.answer(0);
    }

    static void wheel(Panel &panel, int notches, SDL_Renderer *renderer, SDL_Point offset) {
        int windowX = 0, windowY = 0;
        SDL_GetMouseState(&windowX, &windowY);
        float px = 0, py = 0;
        SDL_RenderWindowToLogical(renderer, windowX, windowY, &px, &py);
        panel.wheel(static_cast<int>(px) - offset.x, static_cast<int>(py) - offset.y, notches,
                    held());
    }

    std::vector<Shown *> shown_;  // the windows open, outermost first
    std::unique_ptr<Shown> kept_; // the outermost window while its panel opens again
    Modal *modal_ = nullptr;      // the session's, as the panel showing now was given
    Image paneImage_;
};

} // namespace

Result<std::unique_ptr<FrontEnd>> makeWindowFrontEnd() {
    if (Result<void> video = startVideo(); !video) return video.error();
    return std::unique_ptr<FrontEnd>(std::make_unique<WindowFrontEnd>());
}

bool windowAvailable() { return startVideo().ok(); }

} // namespace tintaro::host::toolkit
