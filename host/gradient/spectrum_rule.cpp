/*
 * Bridges std::array and the plain C arrays that gatherPoints, orderActivePoints and
 * buildSpectrumTable work on. Three of the functions copy between the two forms around one such
 * call and add no rule of their own; setPoints needs no call and writes the key's fields itself.
 */
#include "host/gradient/spectrum_rule.h"

#include <algorithm>

namespace tintaro::host::gradient {

std::array<SpectrumPoint, pointCount> pointsOf(const MorphKey &key, int spectrum) {
    SpectrumPoint gathered[pointCount];
    gatherPoints(key, spectrum, gathered);
    std::array<SpectrumPoint, pointCount> points{};
    std::copy(std::begin(gathered), std::end(gathered), points.begin());
    return points;
}

// The reverse of pointsOf. Inactive points are written too, with their flag, so position and color
// are kept for them. spectrum must be a valid index of the key's arrays.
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
    SpectrumPoint given[pointCount];
    std::copy(points.begin(), points.end(), given);
    int indices[pointCount];
    const int active = orderActivePoints(given, indices);
    std::copy(std::begin(indices), std::end(indices), order.begin());
    return active;
}

Table spectrumTable(int spectrum, const std::array<SpectrumPoint, pointCount> &points) {
    SpectrumPoint given[pointCount];
    std::copy(points.begin(), points.end(), given);
    SpectrumTable built;
    buildSpectrumTable(spectrum, given, built);
    Table table;
    for (int e = 0; e < tableSize; ++e)
        table[e] = {built[e][0], built[e][1], built[e][2]};
    return table;
}

} // namespace tintaro::host::gradient
