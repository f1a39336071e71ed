#include "host/toolkit/screen_fit.h"

#include <algorithm>

namespace tintaro::host::toolkit {

namespace {

// Room kept beside a window for the frame a window manager draws round it.
constexpr int frameRoom = 64;

} // namespace

Placement placeOnScreen(const ScreenArea &work, int width, int height, int asked) {
    Placement placement;
    if (asked == 1 || asked == 2)
        placement.scale = asked;
    else
        placement.scale =
            2 * width + frameRoom <= work.width && 2 * height + frameRoom <= work.height ? 2 : 1;
    const int w = width * placement.scale, h = height * placement.scale;
    placement.x = work.x + std::max(0, (work.width - w) / 2);
    placement.y = work.y + std::max(0, (work.height - h) / 2);
    return placement;
}

} // namespace tintaro::host::toolkit
