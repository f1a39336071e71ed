// Finding one shader object in a scene's JSON, as the panel, the studio and
// the gradient command do before they write it back.
#include <gtest/gtest.h>

#include "host/scene/shader_write_back.h"

namespace tintaro::host {
namespace {

// Shader objects are looked up by surface name and zero-based index in scenes built in the tests,
// and the answers are compared by address. findShaderObject returns pointers into the scene it was
// given, so a caller can change the shader in place, and the scene must outlive them. The tests
// cover a hit, each kind of miss with its message, the numbering when both spellings are present,
// and JSON of the wrong shape.
TEST(ShaderObject, IsFoundByItsSurfaceAndNumberOrNamedInTheError) {
    Json scene = Json::parse(R"({"surfaces": [
        {"name": "one", "shader": {"block": "AA=="}},
        {"name": "two", "shaders": [{"settings": {}}, {"preset": "a.tnx"}]},
        {"name": "bare"}]})");
    const Result<ShaderObject> single = findShaderObject(scene, "s.json", "one", 0);
    ASSERT_TRUE(single) << describe(single.error());
    // The address matters, not just equal content: a change made to a copy would never reach the
    // scene.
    EXPECT_EQ(single->shader, &scene["surfaces"][0]["shader"]);
    EXPECT_EQ(single->surface, &scene["surfaces"][0]);
    const Result<ShaderObject> second = findShaderObject(scene, "s.json", "two", 1);
    ASSERT_TRUE(second) << describe(second.error());
    EXPECT_EQ(shaderFormOf(*second->shader), ShaderForm::preset);

    // Messages count shaders from 1, so index 1 is reported as shader 2 and index -1 as shader 0.
    // A negative index must be refused before it is used on the list.
    const struct {
        const char *surface;
        int index;
        const char *message;
    } refused[] = {{"three", 0, "no surface named 'three'"},
                   {"one", 1, "surface 'one' has no shader 2"},
                   {"two", 2, "surface 'two' has no shader 3"},
                   {"two", -1, "surface 'two' has no shader 0"},
                   {"bare", 0, "surface 'bare' has no shader 1"}};
    for (const auto &c : refused) {
        const Result<ShaderObject> found = findShaderObject(scene, "s.json", c.surface, c.index);
        ASSERT_FALSE(found) << c.surface << " " << c.index;
        EXPECT_EQ(found.error().message, c.message);
        EXPECT_EQ(found.error().file, "s.json");
    }
}

// The scene reader takes "shader" as shader 1 and "shaders" after it; a
// write-back must land on the object the block was read from.
TEST(ShaderObject, IsNumberedAsTheSceneReaderNumbersIt) {
    Json scene = Json::parse(R"({"surfaces": [
        {"name": "both", "shader": {"block": "AA=="},
         "shaders": [{"settings": {}}, {"preset": "a.tnx"}]}]})");
    Json &surface = scene["surfaces"][0];
    // The single shader takes index 0 and moves the list up by one, so index 2 is shaders[1].
    // These pointers hold because the scene isn't changed afterwards.
    const Json *expected[] = {&surface["shader"], &surface["shaders"][0], &surface["shaders"][1]};
    for (int index = 0; index < 3; ++index) {
        const Result<ShaderObject> found = findShaderObject(scene, "s.json", "both", index);
        ASSERT_TRUE(found) << index;
        EXPECT_EQ(found->shader, expected[index]) << index;
    }
    EXPECT_FALSE(findShaderObject(scene, "s.json", "both", 3));
}

TEST(ShaderObject, AShapelessSceneIsRefusedNotRead) {
    // These texts are all valid JSON, so the refusal has to come from the search, which must check
    // types before it looks inside a value or compares a name.
    for (const char *text : {"[]", "{}", R"({"surfaces": 3})", R"({"surfaces": [1, "x", null]})",
                             R"({"surfaces": [{"name": 5}]})"}) {
        Json scene = Json::parse(text);
        EXPECT_FALSE(findShaderObject(scene, "s.json", "one", 0)) << text;
    }
}

} // namespace
} // namespace tintaro::host
