// A scene as the ray caster sees it: camera, lights, background, objects and
// surfaces. Built by parseScene (scene_parse.h); plain data, owned by value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/errors/result.h"
#include "host/scene/vec3.h"

namespace tintaro::host {

struct Camera {
    Vec3 position{0, 0, 6};
    Vec3 target{0, 0, 0};
    Vec3 up{0, 1, 0};
    double fieldOfView = 45; // vertical, in degrees
};

enum class LightKind { distant, point };

struct Light {
    LightKind kind = LightKind::distant;
    Vec3 direction{-1, -1, -1}; // distant: the way the light travels
    Vec3 position{0, 5, 5};     // point
    Vec3 color{1, 1, 1};
    double intensity = 1;
};

struct Background {
    Vec3 top{0.1, 0.1, 0.12};    // seen looking straight up
    Vec3 bottom{0.1, 0.1, 0.12}; // seen looking straight down
};

// The values a shading record starts from, each 0..1.
struct BaseValues {
    Vec3 color{0.8, 0.8, 0.8};
    double luminosity = 0;
    double diffuse = 1;
    double specular = 0;
    double reflectivity = 0;
    double transparency = 0;
};

enum class RampAxis { x, y, z, facing };

// A linear change of the base values across an object, standing in for the
// textures that vary a real surface from sample to sample: at coordinate
// low (relative to the object's centre; or the facing cosine) the surface's
// own values apply, at high the end values, in between a blend.
struct Ramp {
    RampAxis axis = RampAxis::y;
    double low = -1;
    double high = 1;
    BaseValues end;
};

// The base values of a surface and the data blocks of the shaders applied
// to it, evaluated in this order on each sample.
struct Surface {
    std::string name;
    BaseValues base;
    double glossiness = 0.4; // 0..1; higher is a smaller, sharper highlight
    std::optional<Ramp> ramp;
    std::vector<std::vector<uint8_t>> shaderBlocks;
};

enum class ObjectKind { sphere, plane, box };

struct Object {
    ObjectKind kind = ObjectKind::sphere;
    Vec3 center{0, 0, 0}; // sphere centre, a point on the plane, box centre
    double radius = 1;    // sphere
    Vec3 normal{0, 1, 0}; // plane
    Vec3 size{1, 1, 1};   // box edge lengths along x, y, z
    int surface = 0;      // index into Scene::surfaces
};

// Limits that keep a small scene from asking for unbounded work or memory.
inline constexpr int maxSceneDepth = 16; // reflection and transparency bounces
// Reflection and transparency rays traced for one pixel at most; beyond it a
// pixel's further bounces are left out (and the render says how many pixels).
inline constexpr int secondaryRayBudget = 64;
// What one shader instance costs in the module and the host, besides its
// data block, and the most all instances may take. The contract does not
// tell an instance's size: a test holds the figure to the module's record
// (73,008 bytes on a 64-bit build) and to examples/README.md.
inline constexpr std::size_t shaderInstanceBytes = std::size_t{72} << 10;
inline constexpr std::size_t maxShaderMemoryBytes = std::size_t{1} << 30;

struct Scene {
    Camera camera;
    std::vector<Light> lights;
    Background background;
    double ambient = 0.1;
    double fps = 30;
    int maxDepth = 4; // reflection and transparency bounces
    std::vector<Surface> surfaces;
    std::vector<Object> objects;
    // Remarks on values kept although outside their range, each naming the
    // file and the JSON path.
    std::vector<Error> warnings;
    // The preset files read, as opened: outputs must not land on them.
    std::vector<std::string> presets;
};

} // namespace tintaro::host
