/*
 * Parses SVG transform lists and path data, and works out where a point falls along a gradient.
 * Transforms are folded into one matrix by repeated composition, and the matrix carried by a
 * gradient is inverted to bring a point back into the gradient's own space. Path data runs through
 * a scanner whose position is shared by its reads, while an extent gathers end points and the
 * extremes of curves and arcs, so the box fits the outline and not its control points. Nothing is
 * kept between calls, and input that gives no answer comes back as an empty optional.
 */
#include "host/gradient/svg_paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "host/gradient/text_input.h"

namespace tintaro::host::gradient::svg {

// The result applies m first and then this transform, so the order of the operands matters: m's
// translation passes through this linear part before e and f are added.
Affine Affine::after(const Affine &m) const {
    return {a * m.a + c * m.b, b * m.a + d * m.b,     a * m.c + c * m.d,
            b * m.c + d * m.d, a * m.e + c * m.f + e, b * m.e + d * m.f + f};
}

// Inverts the 2x2 part first, then sends the translation through it and negates it. For {2, 0, 0,
// 2, 10, 0} that gives {0.5, 0, 0, 0.5, -5, 0}.
std::optional<Affine> Affine::inverse() const {
    const double det = a * d - b * c;
    // The finite test is needed as well as the size test, because a NaN determinant compares false
    // with any bound and would slip through.
    if (!std::isfinite(det) || std::abs(det) < 1e-300) return std::nullopt;
    const Affine i{d / det, -b / det, -c / det, a / det, 0, 0};
    const Point t = i.apply({e, f});
    return Affine{i.a, i.b, i.c, i.d, -t.x, -t.y};
}

namespace {

constexpr double degrees = std::numbers::pi / 180;

// The numbers of one transform's argument list, separated by spaces or commas.
std::optional<std::vector<double>> arguments(std::string_view list) {
    std::vector<double> out;
    std::size_t i = 0;
    while (i < list.size()) {
        if (isSpace(list[i]) || list[i] == ',') {
            ++i;
            continue;
        }
        // A number runs to the next separator, or to a sign or second dot that starts
        // the next one ("1-2", ".5.5"), as SVG's grammar allows.
        std::size_t k = i;
        // One dot and one exponent are allowed per number. A sign straight after the exponent
        // letter is taken along, so "1e-2" stays whole while "1-2" splits into 1 and -2.
        bool dot = false, exponent = false;
        if (list[k] == '+' || list[k] == '-') ++k;
        while (k < list.size()) {
            const char ch = list[k];
            if (std::isdigit(static_cast<unsigned char>(ch))) {
                ++k;
            } else if (ch == '.' && !dot && !exponent) {
                dot = true;
                ++k;
            } else if ((ch == 'e' || ch == 'E') && !exponent && k > i) {
                exponent = true;
                ++k;
                if (k < list.size() && (list[k] == '+' || list[k] == '-')) ++k;
            } else {
                break;
            }
        }
        const std::optional<double> n = parseNumber(list.substr(i, k - i));
        // Six is the most that a transform takes (matrix), so a seventh number refuses the list at
        // once.
        if (!n || out.size() >= 6) return std::nullopt;
        out.push_back(*n);
        i = k;
    }
    return out;
}

} // namespace

// Works left to right, composing each transform into total: "translate(10) scale(2)" takes (1, 0)
// to (2, 0) and then to (12, 0). Text with nothing but spaces and commas returns the default
// Affine. The reason in why is written only on failure, and one bad entry refuses the whole list.
std::optional<Affine> parseTransform(std::string_view text, std::string &why) {
    Affine total;
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && (isSpace(text[i]) || text[i] == ','))
            ++i;
        if (i >= text.size()) return total;
        std::size_t k = i;
        while (k < text.size() && std::isalpha(static_cast<unsigned char>(text[k])))
            ++k;
        const std::string_view name = text.substr(i, k - i);
        while (k < text.size() && isSpace(text[k]))
            ++k;
        const std::size_t close = text.find(')', k);
        // The search for ')' must have succeeded before the argument slice below is cut, since its
        // length is computed from close.
        if (name.empty() || k >= text.size() || text[k] != '(' || close == std::string_view::npos) {
            why = "'" + std::string(text.substr(i, 20)) + "' is not a transform";
            return std::nullopt;
        }
        std::optional<std::vector<double>> v = arguments(text.substr(k + 1, close - k - 1));
        const std::size_t n = v ? v->size() : 0;
        // Dereferences v, so it may be called only in the branches after the !v test.
        const auto arg = [&](std::size_t j) { return (*v)[j]; };
        Affine m;
        if (!v) {
            // refused below
        } else if (name == "matrix" && n == 6) {
            m = {arg(0), arg(1), arg(2), arg(3), arg(4), arg(5)};
        } else if (name == "translate" && (n == 1 || n == 2)) {
            // A missing second number means 0 here, but for scale below it repeats the first, so
            // scale(2) is uniform.
            m = {1, 0, 0, 1, arg(0), n == 2 ? arg(1) : 0};
        } else if (name == "scale" && (n == 1 || n == 2)) {
            m = {arg(0), 0, 0, n == 2 ? arg(1) : arg(0), 0, 0};
        } else if (name == "rotate" && (n == 1 || n == 3)) {
            const double r = arg(0) * degrees, cx = n == 3 ? arg(1) : 0, cy = n == 3 ? arg(2) : 0;
            const Affine turn{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
            // Moves the centre to the origin, turns, and moves it back. With rotate(90 10 0), the
            // point (20, 0) becomes (10, 0), then (0, 10), then (10, 10).
            m = Affine{1, 0, 0, 1, cx, cy}.after(turn.after(Affine{1, 0, 0, 1, -cx, -cy}));
        } else if (name == "skewX" && n == 1) {
            m = {1, 0, std::tan(arg(0) * degrees), 1, 0, 0};
        } else if (name == "skewY" && n == 1) {
            m = {1, std::tan(arg(0) * degrees), 0, 1, 0, 0};
        } else {
            // An unknown name or a wrong count of numbers joins the unreadable list in the single
            // failure path below.
            v.reset();
        }
        if (!v) {
            why = "'" + std::string(text.substr(i, std::min<std::size_t>(close + 1 - i, 40))) +
                  "' is not a transform with its numbers";
            return std::nullopt;
        }
        // A list applies right to left: the last transform acts first on a point.
        total = total.after(m);
        i = close + 1;
    }
}

namespace {

// Reads path data: commands, numbers, and the arc flags that may stand unseparated.
class PathScanner {
  public:
    explicit PathScanner(std::string_view d) : d_(d) {}

    void skip() {
        while (i_ < d_.size() && (isSpace(d_[i_]) || d_[i_] == ','))
            ++i_;
    }
    bool done() {
        skip();
        return i_ >= d_.size();
    }
    std::optional<char> command() {
        skip();
        if (i_ < d_.size() && std::isalpha(static_cast<unsigned char>(d_[i_]))) return d_[i_++];
        return std::nullopt;
    }
    bool atNumber() {
        skip();
        return i_ < d_.size() && (std::isdigit(static_cast<unsigned char>(d_[i_])) ||
                                  d_[i_] == '.' || d_[i_] == '-' || d_[i_] == '+');
    }
    std::optional<double> number() {
        skip();
        std::size_t k = i_;
        if (k < d_.size() && (d_[k] == '+' || d_[k] == '-')) ++k;
        bool dot = false;
        while (k < d_.size() &&
               (std::isdigit(static_cast<unsigned char>(d_[k])) || (d_[k] == '.' && !dot))) {
            if (d_[k] == '.') dot = true;
            ++k;
        }
        // The exponent is taken only if a digit follows the letter and its optional sign;
        // otherwise the letter is left for the next read.
        if (k < d_.size() && (d_[k] == 'e' || d_[k] == 'E')) {
            std::size_t e = k + 1;
            if (e < d_.size() && (d_[e] == '+' || d_[e] == '-')) ++e;
            if (e < d_.size() && std::isdigit(static_cast<unsigned char>(d_[e]))) {
                k = e;
                while (k < d_.size() && std::isdigit(static_cast<unsigned char>(d_[k])))
                    ++k;
            }
        }
        const std::optional<double> n = parseNumber(d_.substr(i_, k - i_));
        if (n) i_ = k;
        return n;
    }
    // Takes exactly one character, so in "0110" the two flags are 0 and 1 and the number after
    // them is 10. Reading flags with number() would swallow all four digits.
    std::optional<bool> flag() {
        skip();
        if (i_ < d_.size() && (d_[i_] == '0' || d_[i_] == '1')) return d_[i_++] == '1';
        return std::nullopt;
    }

  private:
    std::string_view d_;
    std::size_t i_ = 0;
};

struct Extent {
    // Tells an empty extent from one at the origin; the first point replaces the box instead of
    // being merged with its default.
    bool any = false;
    Box box;
    void add(Point p) {
        box = any ? Box{std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x),
                        std::max(box.y1, p.y)}
                  : Box{p.x, p.y, p.x, p.y};
        any = true;
    }
};

// The roots in (0, 1) of a t^2 + b t + c.
std::vector<double> unitRoots(double a, double b, double c) {
    std::vector<double> roots;
    // A leading coefficient near zero would make the quadratic formula divide by almost nothing,
    // so the equation is solved as a line, or yields no root if b is near zero too.
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12) roots.push_back(-c / b);
    } else if (const double disc = b * b - 4 * a * c; disc >= 0) {
        roots.push_back((-b + std::sqrt(disc)) / (2 * a));
        roots.push_back((-b - std::sqrt(disc)) / (2 * a));
    }
    // The test is negated so that NaN is dropped as well. Roots at exactly 0 or 1 are the curve's
    // ends and are not wanted here.
    std::erase_if(roots, [](double t) { return !(t > 0 && t < 1); });
    return roots;
}

// Adds the end point and the points where x or y turns, but not p0, which the caller must have
// added already. For y values 0, 10, 10, 0 the derivative is -60t + 30, so t = 0.5 and the curve
// reaches 7.5, not 10.
void addCubic(Extent &x, Point p0, Point p1, Point p2, Point p3) {
    const auto at = [&](double t) {
        const double u = 1 - t;
        return Point{
            u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
            u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y};
    };
    // Where a coordinate's derivative, a quadratic in t, is zero.
    const auto extremes = [&](double a0, double a1, double a2, double a3) {
        return unitRoots(3 * (-a0 + 3 * a1 - 3 * a2 + a3), 6 * (a0 - 2 * a1 + a2), 3 * (a1 - a0));
    };
    for (double t : extremes(p0.x, p1.x, p2.x, p3.x))
        x.add(at(t));
    for (double t : extremes(p0.y, p1.y, p2.y, p3.y))
        x.add(at(t));
    x.add(p3);
}

// An arc from p0 to p1 (SVG's endpoint form), brought to its centre form.
void addArc(Extent &x, Point p0, double rx, double ry, double degreesPhi, bool large, bool sweep,
            Point p1) {
    // Added before the early return, so a degenerate arc still counts as a straight line to p1.
    x.add(p1);
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0 || (p0.x == p1.x && p0.y == p1.y)) return; // a line, or nothing
    const double phi = degreesPhi * degrees, cs = std::cos(phi), sn = std::sin(phi);
    const double hx = (p0.x - p1.x) / 2, hy = (p0.y - p1.y) / 2;
    // Half the chord, turned into the ellipse's own axes: seen from the chord's midpoint, p0 is at
    // (x1, y1) and p1 at (-x1, -y1).
    const double x1 = cs * hx + sn * hy, y1 = -sn * hx + cs * hy;
    const double grow = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // Radii too short to span the chord are scaled up equally until they just do. A chord of 10
    // with both radii 1 gives grow = 25, so both become 5.
    if (grow > 1) rx *= std::sqrt(grow), ry *= std::sqrt(grow);
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Rounding can push num slightly below zero when the radii only just fit, and the clamp keeps
    // the square root from giving NaN.
    double k = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    // Two ellipses fit the chord, with centres on opposite sides of it; the sign of k picks the
    // one that matches both flags.
    if (large == sweep) k = -k;
    const double cxp = k * rx * y1 / ry, cyp = -k * ry * x1 / rx;
    const double cx = cs * cxp - sn * cyp + (p0.x + p1.x) / 2;
    const double cy = sn * cxp + cs * cyp + (p0.y + p1.y) / 2;
    const double start = std::atan2((y1 - cyp) / ry, (x1 - cxp) / rx);
    double span = std::atan2((-y1 - cyp) / ry, (-x1 - cxp) / rx) - start;
    // The difference of two atan2 results may run the wrong way round, so a full turn is added or
    // taken off to match the sweep. From 170 to -170 degrees it is -340, which becomes 20 when
    // sweep is set.
    if (sweep && span < 0) span += 2 * std::numbers::pi;
    if (!sweep && span > 0) span -= 2 * std::numbers::pi;
    const auto at = [&](double a) {
        return Point{cx + rx * std::cos(a) * cs - ry * std::sin(a) * sn,
                     cy + rx * std::cos(a) * sn + ry * std::sin(a) * cs};
    };
    // The angles where x or y is extreme, each with its opposite, if the arc passes them.
    const double ax = std::atan2(-ry * sn, rx * cs), ay = std::atan2(ry * cs, rx * sn);
    for (double base : {ax, ay})
        for (double a : {base, base + std::numbers::pi}) {
            // The distance from start in the arc's direction of travel. fmod keeps the sign of its
            // dividend, hence the wraps below before comparing with span.
            double along = std::fmod(a - start, 2 * std::numbers::pi);
            if (span >= 0 && along < 0) along += 2 * std::numbers::pi;
            if (span < 0 && along > 0) along -= 2 * std::numbers::pi;
            if (std::abs(along) <= std::abs(span)) x.add(at(a));
        }
}

} // namespace

// Tracks the current point, the start of the subpath for Z, and the last control point for S and
// T, while previous tells whether that control point may be reflected. The data must open with a
// moveto. A lone "M 5 5" gives a box of zero size at that point.
std::optional<Box> pathBox(std::string_view d) {
    PathScanner scan(d);
    Extent extent;
    Point at, subpathStart, lastControl;
    char previous = 0;
    std::optional<char> command = scan.command();
    if (!command || (*command != 'M' && *command != 'm')) return std::nullopt;
    while (command) {
        const char c = *command;
        const bool relative = std::islower(static_cast<unsigned char>(c));
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Reads at by reference. The curve and arc branches move it only after all their points
        // are read, so every relative pair of one segment is measured from the segment's start.
        const auto point = [&]() -> std::optional<Point> {
            const std::optional<double> px = scan.number();
            const std::optional<double> py = px ? scan.number() : std::nullopt;
            if (!py) return std::nullopt;
            return relative ? Point{at.x + *px, at.y + *py} : Point{*px, *py};
        };
        bool first = true;
        // A command's numbers repeat the command until the next letter.
        do {
            if (upper == 'Z') {
                // Adds nothing to the extent, because the closing line joins two points already
                // reached.
                at = subpathStart;
            } else if (upper == 'M' || upper == 'L' || upper == 'T') {
                const std::optional<Point> p = point();
                if (!p) break;
                if (upper == 'M' && first) {
                    subpathStart = *p;
                    extent.add(*p);
                } else if (upper == 'T') {
                    // The reflected control holds only after another quadratic; otherwise the
                    // current point serves and the segment is straight. At (10, 0) with the last
                    // control (5, 5), q is (15, -5).
                    const bool smooth = previous == 'Q' || previous == 'T';
                    const Point q =
                        smooth ? Point{2 * at.x - lastControl.x, 2 * at.y - lastControl.y} : at;
                    addCubic(extent, at,
                             {at.x + 2.0 / 3 * (q.x - at.x), at.y + 2.0 / 3 * (q.y - at.y)},
                             {p->x + 2.0 / 3 * (q.x - p->x), p->y + 2.0 / 3 * (q.y - p->y)}, *p);
                    // Keeps the quadratic control, not the cubic ones derived from it, since the
                    // next T reflects this point.
                    lastControl = q;
                } else {
                    extent.add(*p);
                }
                at = *p;
            } else if (upper == 'H' || upper == 'V') {
                const std::optional<double> n = scan.number();
                if (!n) break;
                if (upper == 'H')
                    at.x = relative ? at.x + *n : *n;
                else
                    at.y = relative ? at.y + *n : *n;
                extent.add(at);
            } else if (upper == 'C' || upper == 'S') {
                const bool smooth = upper == 'S' && (previous == 'C' || previous == 'S');
                std::optional<Point> c1 =
                    upper == 'C' ? point()
                                 : std::optional<Point>(smooth ? Point{2 * at.x - lastControl.x,
                                                                       2 * at.y - lastControl.y}
                                                               : at);
                const std::optional<Point> c2 = c1 ? point() : std::nullopt;
                const std::optional<Point> p = c2 ? point() : std::nullopt;
                // Checked before anything is drawn, so an incomplete group of numbers adds nothing
                // to the box.
                if (!p) break;
                addCubic(extent, at, *c1, *c2, *p);
                lastControl = *c2;
                at = *p;
            } else if (upper == 'Q') {
                const std::optional<Point> q = point();
                const std::optional<Point> p = q ? point() : std::nullopt;
                if (!p) break;
                // The same quadratic written as a cubic: each inner control lies two thirds of the
                // way from an end to q. From (0, 0) with q at (3, 3), the first is (2, 2).
                addCubic(extent, at,
                         {at.x + 2.0 / 3 * (q->x - at.x), at.y + 2.0 / 3 * (q->y - at.y)},
                         {p->x + 2.0 / 3 * (q->x - p->x), p->y + 2.0 / 3 * (q->y - p->y)}, *p);
                lastControl = *q;
                at = *p;
            } else if (upper == 'A') {
                const std::optional<double> rx = scan.number();
                const std::optional<double> ry = rx ? scan.number() : std::nullopt;
                const std::optional<double> turn = ry ? scan.number() : std::nullopt;
                // The flags go through flag() because they may be run together with each other and
                // with the next number.
                const std::optional<bool> large = turn ? scan.flag() : std::nullopt;
                const std::optional<bool> sweep = large ? scan.flag() : std::nullopt;
                const std::optional<Point> p = sweep ? point() : std::nullopt;
                if (!p) break;
                addArc(extent, at, *rx, *ry, *turn, *large, *sweep, *p);
                at = *p;
            } else {
                break; // not a path command: what came before stands, as renderers draw it
            }
            // After a moveto, further pairs are linetos.
            previous = upper == 'M' ? 'L' : upper;
            first = false;
        } while (upper != 'Z' && scan.atNumber());
        if (upper == 'Z') previous = 'Z';
        command = scan.command();
    }
    if (!extent.any) return std::nullopt;
    return extent.box;
}

// Returns the position before any spread rule, so it may lie outside 0 to 1. It is empty where the
// gradient has no value at p, including when toPaint cannot be inverted.
std::optional<double> rawPosition(const Geometry &g, Point p) {
    const std::optional<Affine> back = g.toPaint.inverse();
    if (!back) return std::nullopt;
    const Point q = back->apply(p);
    if (!g.radial) {
        const double dx = g.end.x - g.start.x, dy = g.end.y - g.start.y;
        const double length2 = dx * dx + dy * dy;
        if (length2 <= 0) return std::nullopt;
        // Projects q on the gradient line, so distance across it has no effect. From (0, 0) to
        // (10, 0), the point (5, 7) gives 50 / 100 = 0.5.
        return ((q.x - g.start.x) * dx + (q.y - g.start.y) * dy) / length2;
    }
    // The t whose circle, centre F + t (C - F) and radius t r, passes through q:
    // |q - F - t w|^2 = (t r)^2 with w = C - F, the largest root with t >= 0.
    const double qx = q.x - g.focus.x, qy = q.y - g.focus.y;
    const double wx = g.centre.x - g.focus.x, wy = g.centre.y - g.focus.y;
    // Negative when the focus is inside the circle; the roots then do not share a sign, so one
    // with t >= 0 exists. With the focus outside, some points lie on none of the circles and the
    // discriminant is negative.
    const double a = wx * wx + wy * wy - g.radius * g.radius;
    const double b = -2 * (qx * wx + qy * wy);
    const double c = qx * qx + qy * qy;
    // The focus is on the circle itself, so the squared term vanishes and a linear equation is
    // left. When b is zero too, only the focus has a position.
    if (std::abs(a) < 1e-12) {
        if (b == 0) return c == 0 ? std::optional<double>(0) : std::nullopt;
        const double t = -c / b;
        return t >= 0 ? std::optional<double>(t) : std::nullopt;
    }
    const double discriminant = b * b - 4 * a * c;
    if (discriminant < 0) return std::nullopt;
    const double root = std::sqrt(discriminant);
    // Takes the larger explicitly, because a negative a swaps which sign of the root gives it.
    // With focus and centre at the origin, radius 10 and q at (5, 0), the roots are -0.5 and 0.5.
    const double t = std::max((-b + root) / (2 * a), (-b - root) / (2 * a));
    return t >= 0 ? std::optional<double>(t) : std::nullopt;
}

double spreadPosition(double t, Spread spread) {
    switch (spread) {
    case Spread::pad:
        return std::clamp(t, 0.0, 1.0);
    case Spread::repeat:
        // floor rounds down for negatives too, so -0.25 becomes 0.75; a whole number such as 1
        // becomes 0.
        return t - std::floor(t);
    case Spread::reflect: {
        // The pattern repeats every 2 and mirrors around 0, so the sign can be dropped: 1.25
        // becomes 0.75, and -0.25 becomes 0.25.
        const double m = std::fmod(std::abs(t), 2.0);
        return m > 1 ? 2 - m : m;
    }
    }
    // Reached only if spread holds none of the values above; t then passes through unchanged.
    return t;
}

} // namespace tintaro::host::gradient::svg
