// Hostile JSON: every refusal is one line naming the file and the place, and
// nothing the input holds ends the program or spends memory without bound.
#include <gtest/gtest.h>

#include <string>

#include "host/scene/scene_parse.h"
#include "host/scene/settings_json.h"

namespace tintaro::host {
namespace {

using namespace std::string_literals;

// An input and the exact message it must be refused with. The input is a std::string because some
// cases hold a NUL byte, at which a plain C string would end.
struct Hostile {
    std::string json;
    std::string message;
};

// Each is refused the same way by the scene reader and (inside "settings") by
// the preset reader.
const Hostile hostileScenes[] = {
    {R"({"ambient": 1e400})", "bad.json: ambient: number '1e400' is too large (line 1, column 13)"},
    {R"({"ambient": -1e400})",
     "bad.json: ambient: number '-1e400' is too large (line 1, column 13)"},
    {"{\n\"lights\": [{\"type\": \"point\", \"position\": [0, 1E+999, 0]}]}",
     "bad.json: lights[0].position[1]: number '1E+999' is too large (line 2, column 46)"},
    {"{\"ambient\":0.5}\0{garbage"s, "bad.json: a NUL byte at byte 15 (text files hold none)"},
    {R"({"ambient": 0.5, "fps": 3, "ambient": 0.1})",
     "bad.json: ambient: key 'ambient' given twice"},
    {R"({"surfaces": [{"name": "a"}, {"name": "b", "name": "c"}]})",
     "bad.json: surfaces[1].name: key 'name' given twice"},
    {std::string(65, '[') + std::string(65, ']'),
     "bad.json: [0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]"
     "[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]"
     "[0][0][0][0][0][0]: nested deeper than 64 levels"},
    {R"({"cam\u001b[31mera\n": 1})",
     "bad.json: unknown field 'cam\\x1b[31mera\\n' (known: camera, lights, background, ambient, "
     "fps, maxDepth, surfaces, objects)"},
    {"{\"" + std::string(100000, 'x') + "\": 1}",
     "bad.json: unknown field 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' (known: camera, lights, "
     "background, ambient, fps, maxDepth, surfaces, objects)"},
    {R"({"camera": {"position": [0, 0, 1e308]}})",
     "bad.json: camera.position[2]: expected a number from -1e+06 to 1e+06, got 1e+308"},
    {R"({"lights": [{"type": "distant", "direction": [1e300, 1e300, 0]}]})",
     "bad.json: lights[0].direction[0]: expected a number from -1e+06 to 1e+06, got 1e+300"},
};

// Compares whole messages, so the place is checked along with the reason. Columns count from 1: in
// {"ambient": 1e400} the number starts at column 13, and a minus sign counts as its start. The
// byte in the NUL message counts from 0: the 15 characters of {"ambient":0.5} put the NUL at byte
// 15.
TEST(HostileJson, SceneRefusalsAreOneLineWithThePlace) {
    for (const Hostile &bad : hostileScenes) {
        const auto scene = parseSceneText(bad.json, "bad.json", ".");
        // One input is over 100000 characters long, so a failure prints just its first 80.
        ASSERT_FALSE(scene.ok()) << bad.json.substr(0, 80);
        EXPECT_EQ(describe(scene.error()), bad.message) << bad.json.substr(0, 80);
    }
}

// The same refusals through the preset reader, whose paths start at the settings object itself, so
// there is no surfaces[0].shader.settings in front. A repeated key is refused even with two
// different values, rather than letting the later one win.
TEST(HostileJson, SettingsRefuseHugeNumbersDuplicatesAndDepth) {
    // The exponent 999999999999 does not fit 32 bits itself, so it also tests how the exponent is
    // read. The s suffix on the last case keeps the NUL in the string; without it the text would
    // end at the closing brace and be sound.
    const Hostile cases[] = {
        {R"({"channels": [{"edgeThreshold": 1e400}]})",
         "p.json: channels[0].edgeThreshold: number '1e400' is too large (line 1, column 33)"},
        {R"({"morphEnvelope": {"keys": [{"time": -1e400, "value": 0}]}})",
         "p.json: morphEnvelope.keys[0].time: number '-1e400' is too large (line 1, column 38)"},
        {R"({"version": 1e999999999999})",
         "p.json: version: number '1e999999999999' is too large (line 1, column 13)"},
        {R"({"linkRole": "slave", "linkRole": "master"})",
         "p.json: linkRole: key 'linkRole' given twice"},
        {"{\"dynamicMorph\": true}\0"s, "p.json: a NUL byte at byte 22 (text files hold none)"},
    };
    for (const Hostile &bad : cases) {
        const auto settings = settingsFromJsonText(bad.json, "p.json");
        ASSERT_FALSE(settings.ok()) << bad.json;
        EXPECT_EQ(describe(settings.error()), bad.message) << bad.json;
    }
}

// A deeply nested document is refused at the limit, before it is built.
TEST(HostileJson, DeepNestingIsRefusedBeforeBuilding) {
    // About a million levels: a reader that called itself once per level could run out of stack
    // here instead of returning an error.
    const std::string deep = std::string(1 << 20, '[') + std::string(1 << 20, ']');
    const auto scene = parseSceneText(deep, "deep.json", ".");
    ASSERT_FALSE(scene.ok());
    // Looks for the reason alone, since the message also spells out the path down to the refused
    // level.
    EXPECT_NE(describe(scene.error()).find("nested deeper than 64 levels"), std::string::npos);
    // 64 levels are fine for the reader (the scene then refuses the array).
    const auto shallow =
        parseSceneText(std::string(64, '[') + std::string(64, ']'), "deep.json", ".");
    ASSERT_FALSE(shallow.ok());
    EXPECT_EQ(describe(shallow.error()), "deep.json: expected an object");
}

// Surfaces enough to need gigabytes of shader instances are refused while
// the blocks are made, before any instance exists.
TEST(HostileJson, ShaderMemoryIsBounded) {
    // 2000 surfaces with 16 shaders each make 32000 instances. The 1024 MiB limit is therefore
    // passed once an instance and its data block come to about 33,600 bytes on average; if they
    // ever cost less, this scene needs more surfaces.
    std::string text = R"({"surfaces": [)";
    for (int i = 0; i < 2000; ++i) {
        // The number gives each surface its own name, as a repeated name would be refused for that
        // instead. The s suffix makes a std::string, without which the + would join two plain
        // literals and not compile.
        text += (i ? ", " : "") + R"({"name": "s)"s + std::to_string(i) + R"(", "shaders": [)";
        for (int j = 0; j < 16; ++j)
            text += j ? R"(, {"settings": {}})" : R"({"settings": {}})";
        text += "]}";
    }
    text += "]}";
    const auto scene = parseSceneText(text, "many.json", ".");
    ASSERT_FALSE(scene.ok());
    const std::string message = describe(scene.error());
    // rfind from position 0 matches at the start only. The index of the surface that passes the
    // limit depends on the instance size, so it is left out of the comparison.
    EXPECT_EQ(message.rfind("many.json: surfaces[", 0), 0u) << message;
    EXPECT_NE(message.find("]: the shaders up to here need more than 1024 MiB (each instance "
                           "about " +
                           std::to_string(shaderInstanceBytes >> 10) + " KiB and its data block)"),
              std::string::npos)
        << message;
}

} // namespace
} // namespace tintaro::host
