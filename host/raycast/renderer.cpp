/*
 * Traces a frame into 8-bit RGB and counts what the shaders change on the way. start must come
 * first, since it creates the shader instances and the per-surface tables that shading indexes;
 * beginFrame then precedes the traceRows calls of its frame. Each sample goes through trace to
 * shadeHit, which takes the shaded record from sample, lights it and calls trace again for
 * reflection and transparency. These nested calls draw on one per-pixel budget held in the
 * renderer, so pixels are traced one at a time. pickSurface uses the same primary rays but runs no
 * shader.
 */
#include "host/raycast/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "host/raycast/geometry.h"

namespace tintaro::host {
namespace {

constexpr double surfaceOffset = 1e-7; // keeps secondary rays off the surface they leave
constexpr double pi = 3.14159265358979323846;

double clamp01(double v) { return v > 0 ? (v < 1 ? v : 1) : 0; } // NaN becomes 0

// Rounds to nearest, so 0.5 gives 127.5 and then 128. The clamp comes first so that the cast
// always gets a value within 0..255.
uint8_t toByte(double v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255)); }

// A Phong exponent from glossiness 0..1: 4 (broad) to 4096 (pinpoint).
double specularExponent(double glossiness) { return std::exp2(2 + 10 * glossiness); }

double mix(double a, double b, double t) { return a + (b - a) * t; }

// The surface's values at a point, along its ramp if it has one.
BaseValues baseValues(const Surface &surface, Vec3 local, double facing) {
    if (!surface.ramp) return surface.base;
    const Ramp &ramp = *surface.ramp;
    const double coordinate = ramp.axis == RampAxis::x   ? local.x
                              : ramp.axis == RampAxis::y ? local.y
                              : ramp.axis == RampAxis::z ? local.z
                                                         : facing;
    // With low 2 and high 4, coordinate 2.5 gives t = 0.25; outside the range the end values hold.
    // If low equals high the ramp is a hard step: the division gives an infinity, or NaN at the
    // edge itself, and clamp01 turns these into 0 or 1.
    const double t = clamp01((coordinate - ramp.low) / (ramp.high - ramp.low));
    const BaseValues &a = surface.base;
    const BaseValues &b = ramp.end;
    BaseValues v;
    v.color = {mix(a.color.x, b.color.x, t), mix(a.color.y, b.color.y, t),
               mix(a.color.z, b.color.z, t)};
    v.luminosity = mix(a.luminosity, b.luminosity, t);
    v.diffuse = mix(a.diffuse, b.diffuse, t);
    v.specular = mix(a.specular, b.specular, t);
    v.reflectivity = mix(a.reflectivity, b.reflectivity, t);
    v.transparency = mix(a.transparency, b.transparency, t);
    return v;
}

// Compares exactly, so even the smallest change counts. The three colour components make one
// channel, and the order of the list sets the channel numbers, which must agree with the bits of
// channelsInUse.
void countChanges(const ShadingRecord &before, const ShadingRecord &after, SurfaceStats &stats) {
    ++stats.samples;
    const bool changed[6] = {before.color[0] != after.color[0] ||
                                 before.color[1] != after.color[1] ||
                                 before.color[2] != after.color[2],
                             before.luminosity != after.luminosity,
                             before.diffuse != after.diffuse,
                             before.specular != after.specular,
                             before.reflectivity != after.reflectivity,
                             before.transparency != after.transparency};
    for (std::size_t i = 0; i < 6; ++i)
        stats.changed[i] += changed[i] ? 1 : 0;
}

// The camera's frame for primary rays through a width x height picture.
struct PrimaryRays {
    Vec3 origin, forward, right, up;
    double halfHeight = 0, halfWidth = 0;
    int width = 0, height = 0;

    // Members are initialised in the order they are declared, so forward must stay before right,
    // right before up, and halfHeight before halfWidth. The field of view is the full vertical
    // angle in degrees: 90 gives a halfHeight of 1, and at 320 x 240 a halfWidth of about 1.33.
    PrimaryRays(const Camera &camera, int w, int h)
        : origin(camera.position), forward(normalize(camera.target - camera.position)),
          right(normalize(cross(forward, camera.up))), up(cross(right, forward)),
          halfHeight(std::tan(camera.fieldOfView * pi / 360)), halfWidth(halfHeight * w / h),
          width(w), height(h) {}

    // The ray through the picture point (px, py), in pixels from the top left corner.
    Ray through(double px, double py) const {
        // Maps 0..width to -halfWidth..halfWidth. The vertical term is reversed because rows count
        // downward while up points upward.
        const double u = (2 * px / width - 1) * halfWidth;
        const double v = (1 - 2 * py / height) * halfHeight;
        return {origin, normalize(forward + right * u + up * v)};
    }
};

} // namespace

int pickSurface(const Scene &scene, int width, int height, int x, int y) {
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x >= width || y >= height) return -1;
    const PrimaryRays rays(scene.camera, width, height);
    // The pixel's centre is the very point traceRows samples when there is one sample per pixel.
    const auto hit = intersect(scene, rays.through(x + 0.5, y + 0.5), surfaceOffset,
                               std::numeric_limits<double>::infinity());
    return hit ? hit->surface : -1;
}

Renderer::Renderer(const Scene &scene, const ShaderOps &ops) : scene_(scene), instances_(ops) {}

// Works in three steps: every instance is added, beginRender runs once for them all, and then the
// flags are read. A refused instance ends it at once, before beginRender.
Result<void> Renderer::start() {
    surfaceShaders_.assign(scene_.surfaces.size(), {});
    for (std::size_t s = 0; s < scene_.surfaces.size(); ++s) {
        const std::vector<std::vector<uint8_t>> &blocks = scene_.surfaces[s].shaderBlocks;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            std::size_t consumed = 0;
            const int index = instances_.add(blocks[b], &consumed);
            if (index < 0)
                return failure("the module could not create a shader instance for surface '" +
                               scene_.surfaces[s].name + "'");
            // Unread bytes mean the module and the block disagree on the layout.
            if (consumed < blocks[b].size())
                warnings_.push_back(failure("surface '" + scene_.surfaces[s].name + "', shader " +
                                            std::to_string(b + 1) + ": the module read " +
                                            std::to_string(consumed) + " of the block's " +
                                            std::to_string(blocks[b].size()) + " bytes"));
            surfaceShaders_[s].push_back(index);
        }
    }
    instances_.beginRender();
    surfaceStats_.assign(scene_.surfaces.size(), {});
    for (std::size_t s = 0; s < scene_.surfaces.size(); ++s) {
        surfaceStats_[s].name = scene_.surfaces[s].name;
        // Drops bit 0 of the flags and keeps the next six as channels 0 to 5, joined over the
        // surface's instances. Flags 0x0a become 0x05: channels 0 (colour) and 2 (diffuse).
        for (int index : surfaceShaders_[s])
            surfaceStats_[s].channelsInUse |= (instances_.flags(index) >> 1) & 0x3f;
    }
    return {};
}

bool Renderer::renderFrame(int32_t frame, int width, int height, Image &image) {
    beginFrame(frame);
    image.width = width;
    image.height = height;
    // The cast makes the whole product std::size_t, so a large picture does not overflow int. Rows
    // not reached before a cancel stay black.
    image.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
    // A cancelled frame is not counted in frames_, though its time still goes into renderSeconds_.
    if (!traceRows(width, height, 0, height, image)) return false;
    ++frames_;
    return true;
}

void Renderer::beginFrame(int32_t frame) {
    const auto start = std::chrono::steady_clock::now();
    instances_.frameUpdate(frame, frame / scene_.fps);
    renderSeconds_ +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool Renderer::traceRows(int width, int height, int firstRow, int endRow, Image &image) {
    const auto start = std::chrono::steady_clock::now();
    const PrimaryRays rays(scene_.camera, width, height);
    const int n = samples_;
    bool finished = true;
    for (int y = firstRow; y < endRow; ++y) {
        // Checked once a row, so a row that has begun is always completed.
        if (cancel_ != nullptr && *cancel_ != 0) {
            finished = false;
            break;
        }
        for (int x = 0; x < width; ++x) {
            raysLeft_ = secondaryRayBudget; // for all the pixel's samples together
            overBudget_ = false;
            Vec3 sum{0, 0, 0};
            for (int sy = 0; sy < n; ++sy) {
                for (int sx = 0; sx < n; ++sx) {
                    // Samples sit at the centres of an n x n grid of cells: with n = 2 the offsets
                    // within the pixel are 0.25 and 0.75.
                    sum += trace(rays.through(x + (sx + 0.5) / n, y + (sy + 0.5) / n), 0);
                }
            }
            // The mean is taken before toByte clamps, so samples of 3 and 0 average to 1.5 and
            // give full white, not half.
            const Vec3 color = n == 1 ? sum : sum * (1.0 / (n * n));
            pixelsOverBudget_ += overBudget_ ? 1 : 0;
            // Row 0 of image is firstRow, so the row index is relative to the tile.
            uint8_t *p = image.pixel(x, y - firstRow);
            p[0] = toByte(color.x);
            p[1] = toByte(color.y);
            p[2] = toByte(color.z);
        }
    }
    renderSeconds_ +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return finished;
}

RenderStats Renderer::stats() const {
    RenderStats stats{
        instances_.evaluateCalls(), instances_.evaluateSeconds(), renderSeconds_, frames_, {},
        pixelsOverBudget_};
    for (std::size_t s = 0; s < surfaceStats_.size(); ++s)
        if (!surfaceShaders_[s].empty()) stats.surfaces.push_back(surfaceStats_[s]);
    return stats;
}

Vec3 Renderer::trace(const Ray &ray, int depth) {
    const auto hit = intersect(scene_, ray, surfaceOffset, std::numeric_limits<double>::infinity());
    return hit ? shadeHit(ray, *hit, depth) : background(ray.direction);
}

// The record the shaders see: the surface's base values, and the cosine
// between the normal turned toward the viewer and the direction to the viewer.
ShadingRecord Renderer::sample(const Ray &ray, const Hit &hit, Vec3 &normal) {
    const Surface &surface = scene_.surfaces[static_cast<std::size_t>(hit.surface)];
    // Seen from inside an object or from behind a plane, the outward normal points away from the
    // viewer; it is flipped so that lighting and the offsets of secondary rays work on the
    // viewer's side.
    normal = dot(hit.normal, ray.direction) > 0 ? -hit.normal : hit.normal;
    ShadingRecord record{};
    record.facingCosine = clamp01(dot(normal, -ray.direction));
    const BaseValues values = baseValues(surface, hit.local, record.facingCosine);
    record.color[0] = values.color.x;
    record.color[1] = values.color.y;
    record.color[2] = values.color.z;
    record.luminosity = values.luminosity;
    record.diffuse = values.diffuse;
    record.specular = values.specular;
    record.reflectivity = values.reflectivity;
    record.transparency = values.transparency;
    const auto s = static_cast<std::size_t>(hit.surface);
    // Surfaces without shaders leave here, so their samples are never counted.
    if (surfaceShaders_[s].empty()) return record;
    // The instances edit one record in turn, each seeing the changes of those before it; the copy
    // lets countChanges compare the base values with the final result.
    const ShadingRecord before = record;
    for (int index : surfaceShaders_[s])
        instances_.evaluate(index, record);
    countChanges(before, record, surfaceStats_[s]);
    return record;
}

Vec3 Renderer::shadeHit(const Ray &ray, const Hit &hit, int depth) {
    Vec3 normal;
    const ShadingRecord record = sample(ray, hit, normal);
    const Surface &surface = scene_.surfaces[static_cast<std::size_t>(hit.surface)];
    Vec3 color = lighting(surface, record, hit.point, normal, -ray.direction);
    const double reflectivity = clamp01(record.reflectivity);
    const double transparency = clamp01(record.transparency);
    // Reflectivity is tested first so that a surface without reflection spends none of the budget.
    // When the bounce is refused, the lit colour stays at full weight instead of darkening.
    if (reflectivity > 0 && mayBounce(depth)) {
        const Ray mirrored{hit.point + normal * surfaceOffset, reflect(ray.direction, normal)};
        color = color * (1 - reflectivity) + trace(mirrored, depth + 1) * reflectivity;
    }
    if (transparency > 0 && mayBounce(depth)) {
        // Starts just behind the surface and keeps its direction, without refraction. Transparency
        // is blended over the reflected mix: with both at 0.5 the shares are 0.25 lit, 0.25
        // mirrored and 0.5 seen through.
        const Ray through{hit.point - normal * surfaceOffset, ray.direction};
        color = color * (1 - transparency) + trace(through, depth + 1) * transparency;
    }
    return color;
}

// Each bounce may split in two (reflection and transparency), so depth alone
// would allow 2^maxDepth rays a pixel; the budget bounds the work of a pixel.
bool Renderer::mayBounce(int depth) {
    // Depth is tested before the budget, so a ray stopped by the depth limit does not mark the
    // pixel as over budget.
    if (depth >= scene_.maxDepth) return false;
    if (raysLeft_ == 0) {
        overBudget_ = true;
        return false;
    }
    --raysLeft_;
    return true;
}

// Self-lit and ambient colour, plus diffuse and specular from every light.
Vec3 Renderer::lighting(const Surface &surface, const ShadingRecord &record, Vec3 point,
                        Vec3 normal, Vec3 view) const {
    // Shaders may leave any value in the record, so each is clamped to 0..1 before use.
    const Vec3 base{clamp01(record.color[0]), clamp01(record.color[1]), clamp01(record.color[2])};
    const double diffuse = clamp01(record.diffuse);
    const double specular = clamp01(record.specular);
    Vec3 color = base * (scene_.ambient + clamp01(record.luminosity));
    for (const Light &light : scene_.lights) {
        // A directional light shines along its direction from infinitely far away, so any object
        // on that side can shade the point; a point light replaces both values below.
        Vec3 toLight = -light.direction;
        double distance = std::numeric_limits<double>::infinity();
        if (light.kind == LightKind::point) {
            distance = length(light.position - point);
            toLight = normalize(light.position - point);
        }
        const double facing = dot(normal, toLight);
        // A light behind the surface adds neither diffuse nor highlight, and no shadow ray is
        // traced for it.
        if (facing <= 0) continue;
        const double shadow = shadowFactor(point + normal * surfaceOffset, toLight, distance);
        if (shadow <= 0) continue;
        const Vec3 lightColor = light.color * (light.intensity * shadow);
        color += base * lightColor * (diffuse * facing);
        const double highlight = dot(reflect(-toLight, normal), view);
        // The highlight takes the light's colour, not the surface's. The test for highlight > 0
        // keeps directions facing away from the mirrored light out of the power.
        if (specular > 0 && highlight > 0)
            color +=
                lightColor * (specular * std::pow(highlight, specularExponent(surface.glossiness)));
    }
    return color;
}

// The share of light that reaches point: objects in the way block it by
// their base opacity (shadow rays are not shaded by the module).
double Renderer::shadowFactor(Vec3 point, Vec3 toLight, double distance) const {
    // Each surface crossed multiplies the light by its transparency, so a sphere of 0.5 counts on
    // entry and on exit and passes 0.25. Light still blocked after maxDepth + 1 crossings counts
    // as none.
    double passed = 1;
    Ray ray{point, toLight};
    for (int bounce = 0; bounce <= scene_.maxDepth && passed > 0; ++bounce) {
        const auto hit = intersect(scene_, ray, surfaceOffset, distance);
        if (!hit) return passed;
        passed *= scene_.surfaces[static_cast<std::size_t>(hit->surface)].base.transparency;
        // The remaining distance shrinks as the origin moves on, so objects beyond a point light
        // cast no shadow; for a directional light it stays infinite. The new origin lies on the
        // surface just hit, which the minimum distance in intersect skips.
        distance -= hit->distance;
        ray.origin = hit->point;
    }
    return 0;
}

Vec3 Renderer::background(Vec3 direction) const {
    // Blends by the height of the unit direction: straight down gives the bottom colour, level an
    // even mix, straight up the top colour.
    const double t = (direction.y + 1) / 2;
    return scene_.background.bottom * (1 - t) + scene_.background.top * t;
}

} // namespace tintaro::host
