// How an SVG gradient paints a point: its vector or circles in gradient
// space, mapped into the box or user space by the units and the
// gradientTransform, and its spread beyond the ends of the stops.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tintaro::host::gradient::svg {

struct Point {
    double x = 0, y = 0;
};

// x' = a x + c y + e, y' = b x + d y + f (the order of SVG's matrix()).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // This map applied after first.
    Affine after(const Affine &first) const;
    // None when the map flattens the plane.
    std::optional<Affine> inverse() const;
};

// A transform list (matrix, translate, scale, rotate, skewX, skewY); none, with
// why, on a fault.
std::optional<Affine> parseTransform(std::string_view text, std::string &why);

// The box x0, y0, x1, y1 of a path's d, its curves and arcs at their
// extremes; none where the data are broken before any segment is drawn.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
std::optional<Box> pathBox(std::string_view d);

enum class Spread { pad, reflect, repeat };

struct Geometry {
    bool radial = false;
    Point start{0, 0}, end{1, 0};            // linear: x1 y1, x2 y2
    Point centre{0.5, 0.5}, focus{0.5, 0.5}; // radial: cx cy, fx fy
    double radius = 0.5;                     // radial: r
    Affine toPaint;                          // gradient space to the painted space
    Spread spread = Spread::pad;
};

// The gradient position at point p of the painted space before the spread (0
// at the start or the focus, 1 at the end or the rim); none where nothing is
// drawn (a radial point outside the focus's cone, or a flattened transform).
std::optional<double> rawPosition(const Geometry &g, Point p);

// t brought onto the stops by the spread: pad clamps, repeat takes t - floor(t),
// reflect folds it.
double spreadPosition(double t, Spread spread);

} // namespace tintaro::host::gradient::svg
