/*
 * Finds the first surface a ray meets. For each object, intersect calls cross, which picks the
 * routine for the object's kind; that routine returns the first crossing beyond minDistance, with
 * its normal, or nothing. Each accepted crossing lowers the distance limit for the objects after
 * it, so what is left at the end is the nearest. No state is kept between calls.
 */
#include "host/raycast/geometry.h"

#include <cmath>
#include <limits>
#include <utility>

namespace tintaro::host {
namespace {

// Distance to the object along the ray, and the outward normal there.
struct Crossing {
    double distance;
    Vec3 normal;
};

// Solves the quadratic for a unit direction, whose leading coefficient is 1 and so is left out.
// With the centre 5 ahead and radius 1, b = -5, c = 24 and disc = 1, giving t = 4 and 6. From
// inside the sphere the near root is negative, so the far one is taken.
std::optional<Crossing> sphere(const Object &o, const Ray &ray, double minDistance) {
    const Vec3 oc = ray.origin - o.center;
    const double b = dot(oc, ray.direction);
    const double c = dot(oc, oc) - o.radius * o.radius;
    const double disc = b * b - c;
    if (disc < 0) return std::nullopt;
    const double root = std::sqrt(disc);
    double t = -b - root;
    if (t <= minDistance) t = -b + root;
    if (t <= minDistance) return std::nullopt;
    return Crossing{t, (ray.origin + ray.direction * t - o.center) * (1.0 / o.radius)};
}

std::optional<Crossing> plane(const Object &o, const Ray &ray, double minDistance) {
    const double along = dot(ray.direction, o.normal);
    // A ray almost parallel to the plane counts as a miss, which also keeps the division below
    // away from zero.
    if (std::abs(along) < 1e-12) return std::nullopt;
    const double t = dot(o.center - ray.origin, o.normal) / along;
    if (t <= minDistance) return std::nullopt;
    // The stored normal is returned whichever side the ray comes from; Renderer::sample turns it
    // toward the viewer.
    return Crossing{t, o.normal};
}

double component(Vec3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// The slab method: the ray is inside the box between the last entry and the first exit.
std::optional<Crossing> box(const Object &o, const Ray &ray, double minDistance) {
    double enter = -std::numeric_limits<double>::infinity();
    double leave = std::numeric_limits<double>::infinity();
    int enterAxis = 0, leaveAxis = 0;
    double enterSign = 0, leaveSign = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const double origin = component(ray.origin - o.center, axis);
        const double d = component(ray.direction, axis);
        const double half = component(o.size, axis) / 2;
        // A ray parallel to this pair of faces never crosses them: it misses the box if it starts
        // outside the slab, otherwise this axis sets no limit.
        if (std::abs(d) < 1e-300) {
            if (origin < -half || origin > half) return std::nullopt;
            continue;
        }
        double t0 = (-half - origin) / d, t1 = (half - origin) / d;
        double s0 = -1, s1 = 1;
        // Going toward negative coordinates, the ray meets the high face first; the signs are
        // swapped along with the distances so that each normal still points outward.
        if (t0 > t1) {
            std::swap(t0, t1);
            std::swap(s0, s1);
        }
        if (t0 > enter) enter = t0, enterAxis = axis, enterSign = s0;
        if (t1 < leave) leave = t1, leaveAxis = axis, leaveSign = s1;
    }
    if (enter > leave) return std::nullopt;
    // From inside the box, enter lies behind the origin and the exit face is the hit. From the
    // centre of a box of size 2 along +x, enter = -1 and leave = 1, so t = 1 with normal +x.
    const bool outside = enter > minDistance;
    const double t = outside ? enter : leave;
    if (t <= minDistance) return std::nullopt;
    const int axis = outside ? enterAxis : leaveAxis;
    const double sign = outside ? enterSign : leaveSign;
    const Vec3 normal = axis == 0   ? Vec3{sign, 0, 0}
                        : axis == 1 ? Vec3{0, sign, 0}
                                    : Vec3{0, 0, sign};
    return Crossing{t, normal};
}

std::optional<Crossing> cross(const Object &o, const Ray &ray, double minDistance) {
    switch (o.kind) {
    case ObjectKind::sphere:
        return sphere(o, ray, minDistance);
    case ObjectKind::plane:
        return plane(o, ray, minDistance);
    case ObjectKind::box:
        return box(o, ray, minDistance);
    }
    return std::nullopt;
}

} // namespace

std::optional<Hit> intersect(const Scene &scene, const Ray &ray, double minDistance,
                             double maxDistance) {
    std::optional<Hit> nearest;
    double limit = maxDistance;
    for (const Object &object : scene.objects) {
        const auto c = cross(object, ray, minDistance);
        // At equal distances the object earlier in the scene wins, and a hit exactly at
        // maxDistance is left out.
        if (!c || c->distance >= limit) continue;
        limit = c->distance;
        const Vec3 point = ray.origin + ray.direction * c->distance;
        nearest = Hit{c->distance, point, c->normal, point - object.center, object.surface};
    }
    return nearest;
}

} // namespace tintaro::host
