#include "host/toolkit/window.h"

#include <SDL.h>
#include <cstdlib>
#include <optional>
#include <string>

#include "host/toolkit/toolkit.h"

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
    default:
        return std::nullopt;
    }
}

class WindowFrontEnd final : public FrontEnd {
  public:
    void run(Panel &panel) override {
        panel.repaint();
        SDL_Window *window =
            SDL_CreateWindow(panel.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             panel.surfaceWidth(), panel.surfaceHeight(), 0);
        if (window == nullptr) {
            failRun(failure(std::string("cannot open a window: ") + SDL_GetError()));
            return panel.close(0);
        }
        SDL_Renderer *renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (renderer == nullptr) {
            failRun(failure(std::string("cannot draw in the window: ") + SDL_GetError()));
            SDL_DestroyWindow(window);
            return panel.close(0);
        }
        const Uint32 id = SDL_GetWindowID(window);
        SDL_Texture *texture = nullptr;
        int textureWidth = 0, textureHeight = 0;
        SDL_StartTextInput();
        while (!panel.closing && !runFailed()) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, 50) != 0) {
                handle(panel, event, id);
                while (!panel.closing && SDL_PollEvent(&event) != 0)
                    handle(panel, event, id);
            }
            if (panel.closing) break;
            panel.repaintIfNeeded();
            const int w = panel.surfaceWidth(), h = panel.surfaceHeight();
            if (texture == nullptr || w != textureWidth || h != textureHeight) {
                if (texture != nullptr) SDL_DestroyTexture(texture);
                texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                            SDL_TEXTUREACCESS_STREAMING, w, h);
                textureWidth = w;
                textureHeight = h;
                SDL_SetWindowSize(window, w, h);
                panel.repaint();
            }
            if (texture == nullptr) continue;
            CairoBackend &surface = panel.surface();
            if (surface.width() == w && surface.height() == h) {
                SDL_UpdateTexture(texture, nullptr, surface.pixels(), surface.stride());
                SDL_RenderClear(renderer);
                SDL_RenderCopy(renderer, texture, nullptr, nullptr);
                SDL_RenderPresent(renderer);
            }
        }
        if (!panel.closing) panel.close(0);
        if (texture != nullptr) SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_PumpEvents();
    }

  private:
    static void handle(Panel &panel, const SDL_Event &event, Uint32 id) {
        switch (event.type) {
        case SDL_QUIT:
            return panel.close(0);
        case SDL_WINDOWEVENT:
            if (event.window.windowID != id) return;
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) return panel.close(0);
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED) panel.dirty = true;
            return;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.windowID != id || event.button.button != SDL_BUTTON_LEFT) return;
            return panel.mouseDown(event.button.x, event.button.y,
                                   event.button.clicks >= 2 ? 2 : 1);
        case SDL_MOUSEBUTTONUP:
            if (event.button.windowID != id || event.button.button != SDL_BUTTON_LEFT) return;
            return panel.mouseUp(event.button.x, event.button.y);
        case SDL_MOUSEMOTION:
            if (event.motion.windowID != id) return;
            // Without a button held the pointer only hovers: tooltips follow it.
            if ((event.motion.state & SDL_BUTTON_LMASK) == 0)
                return panel.hover(event.motion.x, event.motion.y);
            return panel.mouseMove(event.motion.x, event.motion.y);
        case SDL_MOUSEWHEEL:
            if (event.wheel.windowID != id) return;
            return wheel(panel, event.wheel.y);
        case SDL_KEYDOWN:
            if (event.key.windowID != id) return;
            if (const std::optional<Key> key = keyOf(event.key)) panel.key(*key);
            return;
        case SDL_TEXTINPUT:
            if (event.text.windowID != id) return;
            return panel.typeText(event.text.text);
        default:
            return;
        }
    }

    static void wheel(Panel &panel, int steps) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        if (Control *control = panel.controlAt(x, y); control != nullptr && !control->ghosted()) {
            control->wheel(-steps * 3);
            panel.dirty = true;
        }
    }
};

} // namespace

Result<std::unique_ptr<FrontEnd>> makeWindowFrontEnd() {
    if (Result<void> video = startVideo(); !video) return video.error();
    return std::unique_ptr<FrontEnd>(std::make_unique<WindowFrontEnd>());
}

bool windowAvailable() { return startVideo().ok(); }

} // namespace tintaro::host::toolkit
