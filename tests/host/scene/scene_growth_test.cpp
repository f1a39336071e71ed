// The scene reader's cost grows with the input alone: surfaces with long
// names, looked up by every object, at 10 and 100 times a base count. The
// check compares the growth of the time, with a generous bound (linear is 10
// for each step, quadratic 100), never the time itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "host/scene/scene_parse.h"

namespace tintaro::host {
namespace {

// count surfaces whose names share a long prefix (as the slowest compare),
// each named by one object.
std::string sceneOf(int count) {
    const std::string prefix(400, 's');
    std::string surfaces, objects;
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        surfaces += (i == 0 ? "" : ",") + std::string("{\"name\": \"") + name + "\"}";
        objects += (i == 0 ? "" : ",") + std::string("{\"type\": \"sphere\", \"surface\": \"") +
                   name + "\"}";
    }
    return "{\"surfaces\": [" + surfaces + "], \"objects\": [" + objects + "]}";
}

// The shortest of three parses, in seconds.
double parseSeconds(const std::string &text) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const Result<Scene> scene = parseSceneText(text, "grown.json", ".");
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(scene.ok()) << describe(scene.error());
        best = std::min(best, seconds);
    }
    return best;
}

TEST(SceneGrowth, SurfaceNamesCostLinearTime) {
    const double base = parseSeconds(sceneOf(100));
    const double ten = parseSeconds(sceneOf(1000));
    const double hundred = parseSeconds(sceneOf(10000));
    EXPECT_LT(hundred / ten, 35) << base << " s, " << ten << " s, " << hundred << " s";
    EXPECT_LT(hundred / base, 35 * 35) << base << " s, " << ten << " s, " << hundred << " s";
}

TEST(SceneGrowth, ADuplicateOrUnknownNameIsStillNamed) {
    const Result<Scene> twice = parseSceneText(
        R"({"surfaces": [{"name": "a"}, {"name": "b"}, {"name": "a"}]})", "twice.json", ".");
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(describe(twice.error()), "twice.json: surfaces[2].name: surface 'a' defined twice");
    const Result<Scene> unknown =
        parseSceneText(R"({"surfaces": [{"name": "a"}], "objects": [{"type": "sphere",
                          "surface": "b"}]})",
                       "unknown.json", ".");
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(describe(unknown.error()), "unknown.json: objects[0].surface: unknown surface 'b'");
}

} // namespace
} // namespace tintaro::host
