// Ray intersection with the scene's objects.
#pragma once

#include <optional>

#include "host/scene/scene.h"

namespace tintaro::host {

struct Ray {
    Vec3 origin;
    Vec3 direction; // unit length
};

struct Hit {
    double distance = 0;
    Vec3 point;
    Vec3 normal; // unit, pointing out of the object
    Vec3 local;  // point relative to the object's centre
    int surface = 0;
};

// The nearest hit beyond minDistance and before maxDistance, if any.
std::optional<Hit> intersect(const Scene &scene, const Ray &ray, double minDistance,
                             double maxDistance);

} // namespace tintaro::host
