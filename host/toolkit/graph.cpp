// The envelope editor's curve: the draft drawn over time, its keys as handles.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/toolkit/control.h"
#include "host/toolkit/envelope_draft.h"

namespace tintaro::host::toolkit {

namespace {

// Odd, so a handle has a middle pixel with three on either side. It is also the reach of a click
// in press.
constexpr int handleSize = 7;

using Range = Graph::Range;

// Opens an empty span to one unit, then pads both ends by a share of it.
void widen(double &low, double &high, double share) {
    // Callers divide by the span, so it must not be zero. A single key at time 2 gives 1.5 to 2.5,
    // which a share of 0.08 pads to 1.42 and 2.58.
    if (high - low < 1e-9) {
        low -= 0.5;
        high += 0.5;
    }
    const double pad = (high - low) * share;
    low -= pad;
    high += pad;
}

// Maps t0 to the first column inside the one-pixel border and t1 to the last: in an area 100 wide
// at x 0, these are 1 and 98.
int xOf(Rect a, const Range &r, double time) {
    const double x = a.x + 1 + (time - r.t0) / (r.t1 - r.t0) * (a.width - 3);
    // Clamped while still a double, because a time far outside the range could give a number that
    // does not fit an int.
    return static_cast<int>(std::lround(std::clamp(x, -1e6, 1e6)));
}
// Pixels count downwards, so v0 lands on the lowest inner row and v1 on the highest.
int yOf(Rect a, const Range &r, double value) {
    const double y = a.bottom() - 2 - (value - r.v0) / (r.v1 - r.v0) * (a.height - 3);
    return static_cast<int>(std::lround(std::clamp(y, -1e6, 1e6)));
}
// Inverse of xOf up to rounding. It does not clamp, so a pointer outside the area gives a time
// outside the range.
double timeAt(Rect a, const Range &r, int x) {
    return r.t0 + (x - a.x - 1) * (r.t1 - r.t0) / (a.width - 3);
}
double valueAt(Rect a, const Range &r, int y) {
    return r.v0 + (a.bottom() - 2 - y) * (r.v1 - r.v0) / (a.height - 3);
}

Rect handleOf(Rect a, const Range &r, const KeySpec &key) {
    return {xOf(a, r, key.time) - handleSize / 2, yOf(a, r, key.value) - handleSize / 2, handleSize,
            handleSize};
}

} // namespace

int Graph::itemCount() const { return static_cast<int>(draft->keys.size()); }

Rect Graph::itemBox(const Control &c, int index) const {
    // An index that names no key gets the whole graph as its box.
    if (index < 0 || index >= itemCount()) return c.area();
    return handleOf(c.area(), rangeNow(), draft->keys[static_cast<std::size_t>(index)]);
}

// Every key and the curve between them, with a margin.
Range Graph::fit() const {
    Range range;
    if (draft->keys.empty()) return range;
    // Taking the ends from the first and last key relies on the keys being in time order.
    range.t0 = draft->keys.front().time;
    range.t1 = draft->keys.back().time;
    widen(range.t0, range.t1, 0.08);
    // Starts at a key's value and not at 0, so a curve between 90 and 100 is not squeezed by an
    // unused stretch below it.
    range.v0 = range.v1 = draft->keys.front().value;
    // The curve can pass beyond its keys, so it is sampled, over the padded times. The samples may
    // step over a key, hence the second loop.
    for (double v : draft->valuesAt(range.t0, range.t1, 65)) {
        range.v0 = std::min(range.v0, v);
        range.v1 = std::max(range.v1, v);
    }
    for (const KeySpec &key : draft->keys) {
        range.v0 = std::min(range.v0, key.value);
        range.v1 = std::max(range.v1, key.value);
    }
    widen(range.v0, range.v1, 0.12);
    return range;
}

void Graph::press(Control &c, int px, int py, int clicks) {
    c.host().focusOn(c, 0); // Delete reaches the graph
    // drag converts pixels with this saved range. Fitting anew at each step would shift the scale
    // under the pointer as the key moves.
    frozen = rangeNow();
    dragging = false;
    const Rect a = c.area();
    // The range is fitted once: per key, the hit test would be quadratic.
    for (int i = itemCount() - 1; i >= 0; --i) {
        const Rect handle = handleOf(a, *frozen, draft->keys[static_cast<std::size_t>(i)]);
        // The reach is 7 pixels from the centre each way, a 15-pixel square around a 7-pixel
        // handle, which makes it easier to hit.
        if (std::abs(px - (handle.x + handle.width / 2)) <= handleSize &&
            std::abs(py - (handle.y + handle.height / 2)) <= handleSize) {
            draft->selected = i;
            dragging = true;
            c.notify();
            // The only way out that keeps frozen, since only here can a drag follow.
            return;
        }
    }
    if (clicks >= 2) {
        const int added = draft->addKey(timeAt(a, *frozen, px), valueAt(a, *frozen, py));
        // A negative index means no key was added; the selection then stays as it was and nobody
        // is notified.
        if (added >= 0) {
            draft->selected = added;
            c.notify();
        }
        frozen.reset();
        return;
    }
    draft->selected = -1;
    frozen.reset();
    c.notify();
}

void Graph::drag(Control &c, int px, int py) {
    if (!dragging || !frozen || draft->selected < 0) return;
    const Rect a = c.area();
    int moved = draft->selected;
    const std::size_t at = static_cast<std::size_t>(draft->selected);
    const double time = timeAt(a, *frozen, px);
    // A key keeps its place among its neighbours.
    const double low = at > 0 ? draft->keys[at - 1].time : -1e300;
    const double high = at + 1 < draft->keys.size() ? draft->keys[at + 1].time : 1e300;
    // The time must lie strictly between the neighbours. With those at 1 and 3, a pointer at 3.2
    // leaves the time alone, but the value below still follows. At either end of the curve, the
    // 1e300 limits stand in for the absent neighbour.
    if (time > low && time < high) draft->moveKey(draft->selected, time, &moved);
    // Uses the index moveKey may have written to moved, not the one from before the move.
    draft->keys[static_cast<std::size_t>(moved)].value = valueAt(a, *frozen, py);
    draft->selected = moved;
    c.notify();
}

// Ends the drag and calls changed once, where each step of drag calls notify.
void Graph::release(Control &c, int, int) {
    dragging = false;
    frozen.reset();
    c.changed();
}

// Returns false for other keys, and when no key of the curve is selected, leaving the draft
// untouched.
bool Graph::key(Control &c, Key key) {
    if ((key != Key::deleteKey && key != Key::backspace) || draft->selected < 0) return false;
    draft->removeKey(draft->selected);
    c.notify();
    return true;
}

// Draws the outlines of the keys from from up to but not including to.
void Graph::outlines(Painter &painter, Rgb color, Rect a, const Range &range, std::size_t from,
                     std::size_t to) const {
    if (from >= to) return;
    // Wider than the area by a handle on each side, since a key at the edge has part of its handle
    // outside: centred on column a.x + 1, it starts at a.x - 2.
    const Rect region{a.x - handleSize, a.y - handleSize, a.width + 2 * handleSize,
                      a.height + 2 * handleSize};
    const auto width = static_cast<std::size_t>(region.width);
    std::vector<uint8_t> mask(width * static_cast<std::size_t>(region.height), 0);
    auto mark = [&](int x, int y) {
        mask[static_cast<std::size_t>(y - region.y) * width +
             static_cast<std::size_t>(x - region.x)] = 1;
    };
    for (std::size_t i = from; i < to; ++i) {
        const Rect h = handleOf(a, range, draft->keys[i]);
        // mark does no bounds check, so a handle that is not wholly inside the region must never
        // reach it.
        if (h.x < region.x || h.y < region.y || h.right() > region.right() ||
            h.bottom() > region.bottom()) {
            painter.outline(color, h); // a dragged key off the frozen range
            continue;
        }
        for (int d = 0; d < handleSize; ++d) {
            mark(h.x + d, h.y);
            mark(h.x + d, h.bottom() - 1);
            mark(h.x, h.y + d);
            mark(h.right() - 1, h.y + d);
        }
    }
    for (int row = 0; row < region.height; ++row) {
        const uint8_t *line = mask.data() + static_cast<std::size_t>(row) * width;
        for (int x = 0; x < region.width;) {
            if (line[x] == 0) {
                ++x;
                continue;
            }
            int end = x;
            while (end < region.width && line[end] != 0)
                ++end;
            // One box covers a whole run of marked pixels, so a lone handle's top side is a single
            // 7 by 1 box and overlapping handles share theirs.
            painter.box(color, {region.x + x, region.y + row, end - x, 1});
            x = end;
        }
    }
}

void Graph::paint(Control &c, Painter &painter, bool) const {
    const Theme &t = theme();
    const Rect a = c.area();
    painter.well(a, false, c.host().focus() == &c);
    const Range range = rangeNow();
    // The zero line is drawn only if zero lies strictly inside the range; otherwise it would fall
    // on or beyond the border.
    if (range.v0 < 0 && range.v1 > 0) {
        const int zero = yOf(a, range, 0);
        painter.box(t.background, {a.x + 1, zero, a.width - 2, 1});
    }
    if (range.t0 < 0 && range.t1 > 0) {
        const int zero = xOf(a, range, 0);
        painter.box(t.background, {zero, a.y + 1, 1, a.height - 2});
    }
    // The curve, one segment per column.
    const int columns = a.width - 2;
    // Samples run from the first inner column to the last, so values[i] belongs to column a.x + 1
    // + i.
    const std::vector<double> values =
        draft->valuesAt(timeAt(a, range, a.x + 1), timeAt(a, range, a.x + columns), columns);
    int lastY = 0;
    for (int i = 0; i < columns; ++i) {
        const int y =
            std::clamp(yOf(a, range, values[static_cast<std::size_t>(i)]), a.y + 1, a.bottom() - 2);
        // Joins the previous column to this one; the first column has none before it and only sets
        // lastY.
        if (i > 0) painter.line(t.accent, a.x + i, lastY, a.x + 1 + i, y);
        lastY = y;
    }
    // The unselected handles share one colour, so only the union of their
    // outlines shows: it is gathered in a mask and drawn as runs, which
    // keeps a million keys to a few thousand boxes. The selected handle
    // lies above those before it and below those after it.
    const int selected = draft->selected;
    const auto count = static_cast<std::size_t>(itemCount());
    // With nothing selected, split is the key count, so the first call draws every handle and the
    // second is skipped.
    const std::size_t split = selected >= 0 ? static_cast<std::size_t>(selected) : count;
    outlines(painter, t.text, a, range, 0, split);
    if (selected >= 0) {
        painter.box(t.focus, handleOf(a, range, draft->keys[split]));
        outlines(painter, t.text, a, range, split + 1, count);
    }
    char caption[96];
    // Shows the padded range, so the times reach a little beyond the first and last key.
    std::snprintf(caption, sizeof caption, "%.3g s .. %.3g s", range.t0, range.t1);
    painter.text(caption, t.shadow, a.x + 4, a.bottom() - 16);
}

} // namespace tintaro::host::toolkit
