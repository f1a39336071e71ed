// The secondary ray budget bounds the work of a pixel whatever the depth: a
// small scene of nested reflective and transparent spheres cannot ask for
// 2^16 rays a pixel.
#include <gtest/gtest.h>

#include "host/raycast/renderer.h"
#include "tests/host/raycast/render_support.h"

namespace tintaro::host {
namespace {

TEST(RenderLimits, NestedMirrorsAndGlassStopAtTheRayBudget) {
    const Scene scene = test::sceneFrom(R"({
      "camera": {"position": [0, 0, 0], "target": [0, 0, -1]}, "maxDepth": 16,
      "surfaces": [{"name": "glass", "reflectivity": 0.5, "transparency": 0.5,
                    "shader": {"settings": {}}}],
      "objects": [{"type": "sphere", "surface": "glass", "radius": 1},
                  {"type": "sphere", "surface": "glass", "radius": 2},
                  {"type": "sphere", "surface": "glass", "radius": 3}]})");
    Renderer renderer(scene, test::moduleOps());
    ASSERT_TRUE(renderer.start().ok());
    Image image;
    renderer.renderFrame(0, 4, 4, image);
    const RenderStats stats = renderer.stats();
    EXPECT_EQ(stats.pixelsOverBudget, 16u);
    // One primary and at most the budget of secondary hits per pixel, each one evaluate.
    EXPECT_LE(stats.samples, 16u * (1 + secondaryRayBudget));
    EXPECT_GT(stats.samples, 16u * secondaryRayBudget / 2);
}

TEST(RenderLimits, ShallowScenesStayWithinTheBudget) {
    const Scene scene = test::sceneFrom(R"({
      "camera": {"position": [0, 0, 0], "target": [0, 0, -1]}, "maxDepth": 4,
      "surfaces": [{"name": "glass", "reflectivity": 0.5, "transparency": 0.5}],
      "objects": [{"type": "sphere", "surface": "glass", "radius": 1}]})");
    Renderer renderer(scene, test::moduleOps());
    ASSERT_TRUE(renderer.start().ok());
    Image image;
    renderer.renderFrame(0, 4, 4, image);
    EXPECT_EQ(renderer.stats().pixelsOverBudget, 0u); // 2^5 - 2 = 30 rays a pixel
}

} // namespace
} // namespace tintaro::host
