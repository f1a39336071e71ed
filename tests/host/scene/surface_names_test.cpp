// Surface names, now found through a map (their cost is measured in
// bench/scene_bench.cpp): a name given twice or one no surface has is still
// refused in the same words.
#include <gtest/gtest.h>

#include "host/scene/scene_parse.h"

namespace tintaro::host {
namespace {

TEST(SceneSurfaceNames, ADuplicateOrUnknownNameIsStillNamed) {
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
