// The ray caster. For every sample that hits a surface with shaders it fills
// a ShadingRecord with the surface's base values and the facing cosine, lets
// each of the surface's shader instances evaluate it in turn, and shades with
// what comes back: colour, luminosity (self-lit), diffuse lighting, specular
// highlights, reflection and transparency (both bounded by the scene's depth).
#pragma once

#include <array>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "core/host_abi.h"
#include "host/errors/result.h"
#include "host/image/png_writer.h"
#include "host/raycast/geometry.h"
#include "host/raycast/shader_instances.h"
#include "host/scene/scene.h"

namespace tintaro::host {

// What the shaders did on one surface with shaders.
struct SurfaceStats {
    std::string name;
    uint32_t channelsInUse = 0;        // bit i: channel i, as the instances' flags said
    uint64_t samples = 0;              // shaded samples
    std::array<uint64_t, 6> changed{}; // per channel, samples whose value the shaders changed
};

struct RenderStats {
    uint64_t samples = 0; // evaluate calls
    double evaluateSeconds = 0;
    double renderSeconds = 0; // frameUpdate and tracing of every frame rendered
    int frames = 0;
    std::vector<SurfaceStats> surfaces; // those with shaders, in scene order
    uint64_t pixelsOverBudget = 0;      // pixels whose bounces the secondary ray budget cut short
};

// The surface that the primary ray through the centre of pixel (x, y) of a
// width x height picture hits first, as the render's first sample of that
// pixel sees it; -1 for the background or a point outside the picture.
int pickSurface(const Scene &scene, int width, int height, int x, int y);

class Renderer {
  public:
    // scene and ops must outlive the renderer.
    Renderer(const Scene &scene, const ShaderOps &ops);

    // Creates and loads one instance per shader of every surface, then runs
    // init and flags. An error when the module refuses an instance.
    Result<void> start();
    // What start noticed without failing: blocks the module did not read to the end.
    const std::vector<Error> &warnings() const { return warnings_; }
    // Runs frameUpdate for the frame (time frame / fps) and traces it into
    // image; false when cancelled on the way (image is then unfinished).
    bool renderFrame(int32_t frame, int width, int height, Image &image);
    // A frame in parts (tiles of whole rows): beginFrame runs frameUpdate,
    // then each traceRows call traces rows firstRow..endRow - 1 of the
    // width x height frame into image, whose row 0 is firstRow and which
    // must hold that many rows. The pixels are those renderFrame gives.
    void beginFrame(int32_t frame);
    // False when cancelled before the last row.
    bool traceRows(int width, int height, int firstRow, int endRow, Image &image);
    // Tracing stops at the next row once *flag is not 0 (a signal handler
    // sets it); flag must outlive the renderer.
    void setCancelFlag(const volatile std::sig_atomic_t *flag) { cancel_ = flag; }
    // Rays per pixel: n x n on a regular grid, traced one after another row
    // by row, so that a render repeats exactly; the pixel is their mean.
    void setSamples(int n) { samples_ = n; }
    // Measure the time spent in evaluate.
    void setTimed(bool timed) { instances_.setTimed(timed); }
    RenderStats stats() const;

  private:
    Vec3 trace(const Ray &ray, int depth);
    Vec3 shadeHit(const Ray &ray, const Hit &hit, int depth);
    // Whether a secondary ray may be traced from depth: within the scene's depth and the budget.
    bool mayBounce(int depth);
    ShadingRecord sample(const Ray &ray, const Hit &hit, Vec3 &normal);
    Vec3 lighting(const Surface &surface, const ShadingRecord &record, Vec3 point, Vec3 normal,
                  Vec3 view) const;
    double shadowFactor(Vec3 point, Vec3 toLight, double distance) const;
    Vec3 background(Vec3 direction) const;

    const Scene &scene_;
    ShaderInstances instances_;
    std::vector<std::vector<int>> surfaceShaders_; // per surface, instance indices in order
    std::vector<Error> warnings_;
    std::vector<SurfaceStats> surfaceStats_; // per surface of the scene
    int samples_ = 1;
    double renderSeconds_ = 0;
    int frames_ = 0;
    int raysLeft_ = 0;        // of the current pixel's secondary ray budget
    bool overBudget_ = false; // the current pixel wanted more
    uint64_t pixelsOverBudget_ = 0;
    const volatile std::sig_atomic_t *cancel_ = nullptr;
};

} // namespace tintaro::host
