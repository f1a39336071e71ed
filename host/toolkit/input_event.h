// One piece of user input as a panel's entry points take it, so that a
// session can be logged and given again to another copy of the panel.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "host/toolkit/control_kinds.h"

namespace tintaro::host::toolkit {

struct InputEvent {
    enum class Kind : uint8_t { mouseDown, mouseMove, mouseUp, key, text, answer, wheel };
    Kind kind = Kind::mouseDown;
    int x = 0, y = 0; // mouse events, in panel coordinates (unscaled)
    int clicks = 0;   // mouseDown: 2 for a double click; wheel: the notches turned
    Modifiers mods;   // mouse, wheel and key events: the modifiers held
    Key key = Key::enter;
    int32_t outcome = 0; // answer: the panel closed by the user, OK (1) or Cancel (0)
    std::string text;    // text typed

    bool operator==(const InputEvent &) const = default;

    static InputEvent mouse(Kind kind, int x, int y, int clicks = 0, Modifiers mods = {}) {
        InputEvent event;
        event.kind = kind;
        event.x = x;
        event.y = y;
        event.clicks = clicks;
        event.mods = mods;
        return event;
    }
    static InputEvent turned(int x, int y, int notches, Modifiers mods) {
        return mouse(Kind::wheel, x, y, notches, mods);
    }
    static InputEvent pressed(Key key, Modifiers mods = {}) {
        InputEvent event;
        event.kind = Kind::key;
        event.key = key;
        event.mods = mods;
        return event;
    }
    static InputEvent typed(std::string text) {
        InputEvent event;
        event.kind = Kind::text;
        event.text = std::move(text);
        return event;
    }
    static InputEvent answered(int32_t outcome) {
        InputEvent event;
        event.kind = Kind::answer;
        event.outcome = outcome;
        return event;
    }
};

} // namespace tintaro::host::toolkit
