#include "host/gradient/svg_paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "host/gradient/text_input.h"

namespace tintaro::host::gradient::svg {

Affine Affine::after(const Affine &m) const {
    return {a * m.a + c * m.b, b * m.a + d * m.b,     a * m.c + c * m.d,
            b * m.c + d * m.d, a * m.e + c * m.f + e, b * m.e + d * m.f + f};
}

std::optional<Affine> Affine::inverse() const {
    const double det = a * d - b * c;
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
        if (!n || out.size() >= 6) return std::nullopt;
        out.push_back(*n);
        i = k;
    }
    return out;
}

} // namespace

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
        if (name.empty() || k >= text.size() || text[k] != '(' || close == std::string_view::npos) {
            why = "'" + std::string(text.substr(i, 20)) + "' is not a transform";
            return std::nullopt;
        }
        std::optional<std::vector<double>> v = arguments(text.substr(k + 1, close - k - 1));
        const std::size_t n = v ? v->size() : 0;
        const auto arg = [&](std::size_t j) { return (*v)[j]; };
        Affine m;
        if (!v) {
            // refused below
        } else if (name == "matrix" && n == 6) {
            m = {arg(0), arg(1), arg(2), arg(3), arg(4), arg(5)};
        } else if (name == "translate" && (n == 1 || n == 2)) {
            m = {1, 0, 0, 1, arg(0), n == 2 ? arg(1) : 0};
        } else if (name == "scale" && (n == 1 || n == 2)) {
            m = {arg(0), 0, 0, n == 2 ? arg(1) : arg(0), 0, 0};
        } else if (name == "rotate" && (n == 1 || n == 3)) {
            const double r = arg(0) * degrees, cx = n == 3 ? arg(1) : 0, cy = n == 3 ? arg(2) : 0;
            const Affine turn{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
            m = Affine{1, 0, 0, 1, cx, cy}.after(turn.after(Affine{1, 0, 0, 1, -cx, -cy}));
        } else if (name == "skewX" && n == 1) {
            m = {1, 0, std::tan(arg(0) * degrees), 1, 0, 0};
        } else if (name == "skewY" && n == 1) {
            m = {1, std::tan(arg(0) * degrees), 0, 1, 0, 0};
        } else {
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

std::optional<double> rawPosition(const Geometry &g, Point p) {
    const std::optional<Affine> back = g.toPaint.inverse();
    if (!back) return std::nullopt;
    const Point q = back->apply(p);
    if (!g.radial) {
        const double dx = g.end.x - g.start.x, dy = g.end.y - g.start.y;
        const double length2 = dx * dx + dy * dy;
        if (length2 <= 0) return std::nullopt;
        return ((q.x - g.start.x) * dx + (q.y - g.start.y) * dy) / length2;
    }
    // The t whose circle, centre F + t (C - F) and radius t r, passes through q:
    // |q - F - t w|^2 = (t r)^2 with w = C - F, the largest root with t >= 0.
    const double qx = q.x - g.focus.x, qy = q.y - g.focus.y;
    const double wx = g.centre.x - g.focus.x, wy = g.centre.y - g.focus.y;
    const double a = wx * wx + wy * wy - g.radius * g.radius;
    const double b = -2 * (qx * wx + qy * wy);
    const double c = qx * qx + qy * qy;
    if (std::abs(a) < 1e-12) {
        if (b == 0) return c == 0 ? std::optional<double>(0) : std::nullopt;
        const double t = -c / b;
        return t >= 0 ? std::optional<double>(t) : std::nullopt;
    }
    const double discriminant = b * b - 4 * a * c;
    if (discriminant < 0) return std::nullopt;
    const double root = std::sqrt(discriminant);
    const double t = std::max((-b + root) / (2 * a), (-b - root) / (2 * a));
    return t >= 0 ? std::optional<double>(t) : std::nullopt;
}

double spreadPosition(double t, Spread spread) {
    switch (spread) {
    case Spread::pad:
        return std::clamp(t, 0.0, 1.0);
    case Spread::repeat:
        return t - std::floor(t);
    case Spread::reflect: {
        const double m = std::fmod(std::abs(t), 2.0);
        return m > 1 ? 2 - m : m;
    }
    }
    return t;
}

} // namespace tintaro::host::gradient::svg
