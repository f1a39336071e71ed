/*
 * Copies spectrum points between a key's parallel arrays and a list of points, and builds the
 * colour table those points define. spectrumTable has activeOrder rank the point indices, maps the
 * leading ones to table entries and fills the table in three stretches: above the highest point,
 * between neighbours, and from the lowest point down to entry 0. activeOrder sorts indices and
 * leaves the points where they are, so order is what links a rank to its point.
 */
#include "host/gradient/spectrum_rule.h"

#include <utility>

namespace tintaro::host::gradient {

std::array<SpectrumPoint, pointCount> pointsOf(const MorphKey &key, int spectrum) {
    std::array<SpectrumPoint, pointCount> points{};
    for (int j = 0; j < pointCount; ++j) {
        points[j].position = key.positions[spectrum][j];
        for (int c = 0; c < 3; ++c)
            points[j].color[c] = key.colors[spectrum][j][c];
        points[j].active = key.active[spectrum][j];
    }
    return points;
}

void setPoints(MorphKey &key, int spectrum, const std::array<SpectrumPoint, pointCount> &points) {
    for (int j = 0; j < pointCount; ++j) {
        key.positions[spectrum][j] = points[j].position;
        for (int c = 0; c < 3; ++c)
            key.colors[spectrum][j][c] = points[j].color[c];
        key.active[spectrum][j] = points[j].active;
    }
}

int activeOrder(const std::array<SpectrumPoint, pointCount> &points,
                std::array<int, pointCount> &order) {
    int position[pointCount], active[pointCount];
    for (int j = 0; j < pointCount; ++j) {
        position[j] = points[j].position > maxPosition ? maxPosition : points[j].position;
        active[j] = points[j].active == 1 ? 1 : 0;
    }
    // The module's two exchange passes, so that ties come out in its order.
    for (int i = 0; i < pointCount; ++i)
        order[i] = i;
    for (int i = 0; i < pointCount - 1; ++i)
        for (int j = i + 1; j < pointCount; ++j)
            if (position[order[i]] < position[order[j]]) std::swap(order[i], order[j]);
    // Runs after the position pass: an inactive slot takes the first active index behind it and
    // then swaps no more, so the active indices keep their falling order and end up in front.
    for (int i = 0; i < pointCount - 1; ++i)
        for (int j = i + 1; j < pointCount; ++j)
            if (active[order[i]] < active[order[j]]) std::swap(order[i], order[j]);
    int n = 0;
    for (int a : active)
        n += a;
    return n;
}

Table spectrumTable(int spectrum, const std::array<SpectrumPoint, pointCount> &points) {
    Table table{};
    std::array<int, pointCount> order{};
    const int n = activeOrder(points, order);
    if (n == 0) {
        const uint8_t fill = spectrum < channelCount ? 0 : 255;
        for (auto &entry : table)
            entry = {fill, fill, fill};
        return table;
    }
    const auto color = [&](int k) -> const uint8_t(&)[3] { return points[order[k]].color; };
    int entry[pointCount] = {};
    for (int k = 0; k < n; ++k)
        entry[k] = entryOf(points[order[k]].position);
    for (int e = entry[0] + 1; e < tableSize; ++e)
        table[e] = {color(0)[0], color(0)[1], color(0)[2]};
    for (int v = 0; v + 1 < n; ++v) {
        // Positions 100 and 50 give entries 255 and 127, so span is 128: entry 255 is exactly the
        // upper colour and entry 128 takes 1/128 of it. Two points on the same entry give a span
        // of 0, but then the inner loop has no pass and nothing is divided.
        const int hi = entry[v], lo = entry[v + 1], span = hi - lo;
        for (int e = hi; e > lo; --e)
            for (int c = 0; c < 3; ++c)
                table[e][c] = static_cast<uint8_t>(
                    (color(v)[c] * (e - lo) + color(v + 1)[c] * (hi - e)) / span);
    }
    for (int e = 0; e <= entry[n - 1]; ++e)
        table[e] = {color(n - 1)[0], color(n - 1)[1], color(n - 1)[2]};
    return table;
}

} // namespace tintaro::host::gradient
