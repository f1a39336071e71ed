// The table rule: order the active points, interpolate between them, fill the ends.
#include "rules/spectrum_table.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tintaro {

namespace {

// The table's own guard: a position above 100 would map beyond entry 255.
uint8_t clampedPosition(const SpectrumPoint &point) {
    return point.position > maxPosition ? maxPosition : point.position;
}

void fillEntries(SpectrumTable &table, int from, int to, const uint8_t (&color)[3]) {
    for (int e = from; e <= to; ++e)
        std::memcpy(table[e], color, 3);
}

// ceil(2^32 / span) for every span 1..255 between two entries.
constexpr std::array<uint64_t, tableSize> reciprocals = [] {
    std::array<uint64_t, tableSize> table{};
    for (uint64_t span = 1; span < tableSize; ++span)
        table[span] = ((uint64_t{1} << 32) + span - 1) / span;
    return table;
}();

// Entries hi down to lo + 1 take (c0 * (e - lo) + c1 * (hi - e)) / (hi - lo),
// truncated. The numerators are stepped from entry to entry and each
// quotient comes from a multiplication by ceil(2^32 / span): numerators stay
// below 255 * span and span below 256, so the error term stays below
// 1 / span and the result equals the division's.
void interpolate(SpectrumTable &table, int hi, int lo, const uint8_t (&high)[3],
                 const uint8_t (&low)[3]) {
    const int32_t span = hi - lo;
    const uint64_t reciprocal = reciprocals[span];
    // Locals: the table's bytes may alias the points.
    int32_t numerator[3], step[3];
    for (int c = 0; c < 3; ++c) {
        numerator[c] = high[c] * span;
        step[c] = low[c] - high[c];
    }
    for (int e = hi; e > lo; --e)
        for (int c = 0; c < 3; ++c) {
            const uint64_t scaled = static_cast<uint64_t>(numerator[c]) * reciprocal;
            table[e][c] = static_cast<uint8_t>(scaled >> 32);
            numerator[c] += step[c];
        }
}

} // namespace

int orderActivePoints(const SpectrumPoint (&points)[pointCount], int (&order)[pointCount]) {
    uint8_t position[pointCount];
    uint8_t active[pointCount];
    for (int j = 0; j < pointCount; ++j) {
        position[j] = clampedPosition(points[j]);
        active[j] = points[j].active == 1 ? 1 : 0; // only 1 is active, in the ordering too
    }
    // Two exchange passes, positions first and activity second, so that
    // points sharing a position keep the order these exact passes leave them in.
    for (int i = 0; i < pointCount; ++i)
        order[i] = i;
    for (int i = 0; i < pointCount - 1; ++i)
        for (int j = i + 1; j < pointCount; ++j)
            if (position[order[i]] < position[order[j]]) std::swap(order[i], order[j]);
    for (int i = 0; i < pointCount - 1; ++i)
        for (int j = i + 1; j < pointCount; ++j)
            if (active[order[i]] < active[order[j]]) std::swap(order[i], order[j]);
    int n = 0;
    for (uint8_t a : active)
        n += a;
    return n;
}

void gatherPoints(const MorphKey &key, int spectrum, SpectrumPoint (&points)[pointCount]) {
    for (int j = 0; j < pointCount; ++j) {
        points[j].position = key.positions[spectrum][j];
        std::memcpy(points[j].color, key.colors[spectrum][j], 3);
        points[j].active = key.active[spectrum][j];
    }
}

void buildSpectrumTable(int spectrum, const SpectrumPoint (&points)[pointCount],
                        SpectrumTable &table) {
    int order[pointCount];
    const int n = orderActivePoints(points, order);
    if (n == 0) {
        std::memset(table, spectrum < channelCount ? 0 : 255, sizeof(SpectrumTable));
        return;
    }
    int entry[pointCount] = {};
    for (int k = 0; k < n; ++k)
        entry[k] = tableEntry(points[order[k]].position);

    fillEntries(table, entry[0] + 1, tableSize - 1, points[order[0]].color);
    for (int v = 0; v + 1 < n; ++v)
        if (entry[v] > entry[v + 1])
            interpolate(table, entry[v], entry[v + 1], points[order[v]].color,
                        points[order[v + 1]].color);
    fillEntries(table, 0, entry[n - 1], points[order[n - 1]].color);
}

} // namespace tintaro
