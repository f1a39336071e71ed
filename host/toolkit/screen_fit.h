// Where a window opens and at which scale: 2x only when the whole window
// fits the screen's work area at 2x, and never partly off it where it fits.
#pragma once

namespace tintaro::host::toolkit {

// A rectangle of the screen, in its pixels.
struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Placement {
    int scale = 1;
    int x = 0, y = 0; // the window's top left corner on the screen
};

// A window of width x height at 1x on the work area: asked 1 or 2 is kept,
// anything else picks 2 where the window fits twice as large (leaving room
// for a window manager's frame), else 1. The window is centred in the work
// area; one larger than it starts at its top left.
Placement placeOnScreen(const ScreenArea &work, int width, int height, int asked);

} // namespace tintaro::host::toolkit
