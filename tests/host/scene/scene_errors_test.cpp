// A bad scene is refused with one line naming the file, the place and the problem.
#include <gtest/gtest.h>

#include "host/scene/scene_parse.h"

namespace tintaro::host {
namespace {

// A scene text and the whole message it must produce. Plain C strings are enough, as no text in
// the table holds a NUL byte.
struct BadScene {
    const char *json;
    const char *message;
};

// Places are written as a path with indexes from 0: surfaces[0].color[2] is the third component of
// the first surface's color. A rule that spans several fields names their parent, as with a camera
// whose position equals its target. Source 256 is refused because a byte cannot hold it, although
// the message also gives the usual 0 to 5. In the repeated channel case the first entry, {},
// already stands for 'color', so naming it in the second is a duplicate. An input cut off after 14
// characters is reported at column 15.
const BadScene badScenes[] = {
    {R"({"surfaces": [)", "bad.json: parse error at line 1, column 15: syntax error while parsing "
                          "value - unexpected end of input; expected '[', '{', or a literal"},
    {R"([1, 2])", "bad.json: expected an object"},
    {R"({"camra": {}})", "bad.json: unknown field 'camra' (known: camera, lights, background, "
                         "ambient, fps, maxDepth, surfaces, objects)"},
    {R"({"camera": {"fov": 200}})",
     "bad.json: camera.fov: expected a number from 1 to 179, got 200"},
    {R"({"camera": {"position": [0, 0, 0], "target": [0, 0, 0]}})",
     "bad.json: camera: the camera's position and target are the same point"},
    {R"({"lights": [{"type": "spot"}]})",
     "bad.json: lights[0].type: unknown light type 'spot' (expected one of distant, point)"},
    {R"({"lights": [{"type": "distant", "direction": [0, 0, 0]}]})",
     "bad.json: lights[0].direction: expected a direction, got a zero vector"},
    {R"({"fps": 0})", "bad.json: fps: expected a number from 0.001 to 1000, got 0"},
    {R"({"maxDepth": 2.5})", "bad.json: maxDepth: expected a whole number, got 2.5"},
    {R"({"maxDepth": [[[[[[[[1]]]]]]]]})",
     "bad.json: maxDepth: expected a whole number, got an array"},
    {R"({"maxDepth": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})",
     "bad.json: maxDepth: expected a whole number, got \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..."},
    {R"({"surfaces": [{"color": [1, 0, 0]}]})", "bad.json: surfaces[0].name: missing"},
    {R"({"surfaces": [{"name": "a", "color": [1, 0]}]})",
     "bad.json: surfaces[0].color: expected 3 items, got 2"},
    {R"({"surfaces": [{"name": "a", "color": [1, 0, 2]}]})",
     "bad.json: surfaces[0].color[2]: expected a number from 0 to 1, got 2"},
    {R"({"surfaces": [{"name": "a"}, {"name": "a"}]})",
     "bad.json: surfaces[1].name: surface 'a' defined twice"},
    {R"({"surfaces": [{"name": "a", "shader": {}}]})",
     "bad.json: surfaces[0].shader: give exactly one of preset, settings or block"},
    {R"({"surfaces": [{"name": "a", "shader": {"preset": "x.tnx", "block": "AAAA"}}]})",
     "bad.json: surfaces[0].shader: give exactly one of preset, settings or block"},
    {R"({"surfaces": [{"name": "a", "shader": {"block": "A*=="}}]})",
     "bad.json: surfaces[0].shader.block: not valid base64"},
    {R"({"surfaces": [{"name": "a", "shader": {"preset": ""}}]})",
     "bad.json: surfaces[0].shader.preset: empty preset path"},
    {R"({"surfaces": [{"name": "a", "shader": {"settings": {"channels": [{"mode": "Sparkle"}]}}}]})",
     "bad.json: surfaces[0].shader.settings.channels[0].mode: unknown composite mode 'Sparkle' "
     "(expected one of Normal, Multiply, Screen, Overlay, Difference, Addition, Subtract, Darken, "
     "Lighten, Hue, Saturation, Color, Luminosity)"},
    {R"({"surfaces": [{"name": "a", "shader": {"settings": {"channels": [{"source": 256}]}}}]})",
     "bad.json: surfaces[0].shader.settings.channels[0].source: expected a whole number from 0 to "
     "5, got 256, which cannot be stored (0 to 255)"},
    {R"({"surfaces": [{"name": "a", "shader": {"settings": {"channels": [{}, {"target": "color"}]}}}]})",
     "bad.json: surfaces[0].shader.settings.channels[1]: channel 'color' given twice"},
    {R"({"surfaces": [{"name": "a", "shader": {"settings": {"channels": [{}, {}, {}, {}, {}, {}, {}]}}}]})",
     "bad.json: surfaces[0].shader.settings.channels: expected 0 to 6 items, got 7"},
    {R"({"surfaces": [{"name": "a", "shader": {"settings": {"keys": []}}}]})",
     "bad.json: surfaces[0].shader.settings.keys: expected 1 to 1024 items, got 0"},
    {R"({"surfaces": [{"name": "a", "shader": {"settings": {"keys": [{"colour": []}]}}}]})",
     "bad.json: surfaces[0].shader.settings.keys[0]: unknown spectrum 'colour' (known: color, "
     "luminosity, ..., colorAlpha, ...)"},
    {R"({"surfaces": [{"name": "a", "shader": {"settings": {"keys": [{"color": [{"position": 300}]}]}}}]})",
     "bad.json: surfaces[0].shader.settings.keys[0].color[0].position: expected a whole number "
     "from 0 to 100, got 300, which cannot be stored (0 to 255)"},
    {R"({"surfaces": [{"name": "a", "shader": {"settings": {"keys": [{"color": [{}, {}, {}, {}, {}, {}, {}]}]}}}]})",
     "bad.json: surfaces[0].shader.settings.keys[0].color: expected 0 to 6 items, got 7"},
    {R"({"surfaces": [{"name": "a", "shader": {"settings": {"morphEnvelope": {"keys": [{"time": 0}]}}}}]})",
     "bad.json: surfaces[0].shader.settings.morphEnvelope.keys[0].value: missing"},
    {R"({"surfaces": [{"name": "a", "shader": {"settings": {"morphEnvelope": {"pre": "bounce", "keys": []}}}}]})",
     "bad.json: surfaces[0].shader.settings.morphEnvelope.pre: unknown envelope behaviour 'bounce' "
     "(expected one of constant, repeat, linear)"},
    {R"({"surfaces": [{"name": "a", "shader": {"settings": {"channels": [{"edgeThreshold": "nan:0x1"}]}}}]})",
     "bad.json: surfaces[0].shader.settings.channels[0].edgeThreshold: expected a number, \"inf\", "
     "\"-inf\", \"nan\" or \"nan:0x<16 hex digits>\""},
    {R"({"surfaces": [{"name": "a", "ramp": {"axis": "y", "from": 1, "to": 1}}]})",
     "bad.json: surfaces[0].ramp: the ramp's from and to are the same"},
    {R"({"surfaces": [{"name": "a"}], "objects": [{"type": "sphere", "surface": "b"}]})",
     "bad.json: objects[0].surface: unknown surface 'b'"},
    {R"({"surfaces": [{"name": "a"}], "objects": [{"type": "cone", "surface": "a"}]})",
     "bad.json: objects[0].type: unknown object type 'cone' (expected one of sphere, plane, box)"},
    {R"({"surfaces": [{"name": "a"}], "objects": [{"type": "sphere", "surface": "a", "radius": 0}]})",
     "bad.json: objects[0].radius: expected a number from 1e-06 to 1e+06, got 0"},
};

// Messages are compared in full, so a change of wording, of a limit or of a list of known names in
// the parser has to be made in the table too.
TEST(SceneErrors, EachBadSceneGetsItsMessage) {
    for (const BadScene &bad : badScenes) {
        // "bad.json" is just the name that messages start with; no such file is opened. The last
        // argument is the folder that relative preset paths start from.
        const auto scene = parseSceneText(bad.json, "bad.json", ".");
        // Stops the test if a bad scene is accepted, since there is then no error to describe. A
        // wrong message below only marks a failure and goes on to the next entry.
        ASSERT_FALSE(scene.ok()) << bad.json;
        EXPECT_EQ(describe(scene.error()), bad.message) << bad.json;
    }
}

// Covers two ways to a missing file: a preset named inside a scene, which is reported with its
// place in the scene, and the scene file itself, where the path alone says enough.
TEST(SceneErrors, MissingPresetAndSceneFilesNameThePath) {
    // The preset path is relative, so it is joined to the given folder: "/nonexistent" and
    // "no/such.tnx" become /nonexistent/no/such.tnx, and the message shows the joined path.
    const auto preset =
        parseSceneText(R"({"surfaces": [{"name": "a", "shader": {"preset": "no/such.tnx"}}]})",
                       "s.json", "/nonexistent");
    ASSERT_FALSE(preset.ok());
    const std::string error = describe(preset.error());
    // Checks the start of the message only, through rfind at position 0. What follows the last
    // colon is the reason the preset could not be used, which this test leaves open.
    EXPECT_EQ(
        error.rfind(
            "s.json: surfaces[0].shader.preset: cannot use preset '/nonexistent/no/such.tnx': ", 0),
        0u)
        << error;
    // Unlike parseSceneText, this takes a path and reads the file itself, and the path then serves
    // as the name in the message.
    const auto file = loadSceneFile("/nonexistent/scene.json");
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(describe(file.error()),
              "/nonexistent/scene.json: cannot read the file (missing, unreadable or not a file)");
}

// The counterpart to the refusals: one scene with both light types, the three object types, a ramp
// and a list of shaders must be accepted, and a sample of its values must arrive where the
// renderer's scene keeps them.
TEST(SceneErrors, FullSceneParses) {
    const auto scene = parseSceneText(R"({
      "camera": {"position": [0, 1, 5], "target": [0, 0, 0], "up": [0, 1, 0], "fov": 50},
      "lights": [{"type": "distant", "direction": [0, -1, 0]}, {"type": "point", "position": [1, 2, 3], "intensity": 2}],
      "background": [0.2, 0.3, 0.4], "ambient": 0.2, "fps": 24, "maxDepth": 3,
      "surfaces": [{"name": "a", "color": [1, 0.5, 0], "glossiness": 0.9,
                    "ramp": {"axis": "facing", "luminosity": 1}, "shaders": [{"settings": {}}, {"settings": {"linkRole": "slave"}}]}],
      "objects": [{"type": "sphere", "surface": "a", "center": [1, 0, 0], "radius": 2},
                  {"type": "plane", "surface": "a", "point": [0, -1, 0], "normal": [0, 2, 0]},
                  {"type": "box", "surface": "a", "size": [1, 2, 3]}]})",
                                      "good.json", ".");
    // The text after << is evaluated only if the assertion fails, so error() is not asked of a
    // good scene. Stopping here also guards the uses of scene-> below.
    ASSERT_TRUE(scene.ok()) << describe(scene.error());
    EXPECT_EQ(scene->lights.size(), 2u);
    // One block for each entry of "shaders", including the first, whose empty settings stand for
    // the defaults.
    EXPECT_EQ(scene->surfaces[0].shaderBlocks.size(), 2u);
    EXPECT_EQ(scene->objects.size(), 3u);
    // Object 1 is the plane. Its normal is given as [0, 2, 0] and comes back at unit length, so y
    // is 2 / 2 = 1.
    EXPECT_DOUBLE_EQ(scene->objects[1].normal.y, 1.0);
    EXPECT_DOUBLE_EQ(scene->fps, 24);
    // The ramp is optional, so its presence is asserted before the lines below reach into it.
    ASSERT_TRUE(scene->surfaces[0].ramp.has_value());
    // The ramp names luminosity 1 directly, without a color, and that value belongs to its end.
    EXPECT_DOUBLE_EQ(scene->surfaces[0].ramp->end.luminosity, 1);
    EXPECT_DOUBLE_EQ(scene->surfaces[0].ramp->end.color.x, 1); // values the ramp does not name stay
}

} // namespace
} // namespace tintaro::host
