// Damaged data blocks are refused before the module sees them; values out of
// their range are kept as given, with a warning naming the path and the range.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/scene/base64.h"
#include "host/scene/block_check.h"
#include "host/scene/scene_parse.h"
#include "host/scene/settings_json.h"
#include "host/scene/shader_block.h"

namespace tintaro::host {
namespace {

// Data blocks and settings with chosen defects go through the scene parser, and the exact text of
// the resulting error or warning is checked. Block tests start from defaultBlock, change a few
// bytes and embed the result with sceneWithBlock as the second shader of the second surface; a
// damaged block must stop the parse. Settings tests feed one odd value at a time to the settings
// reader and then to the scene parser, and both must succeed with a single warning. Two further
// tests pin the other side: sound blocks pass, and values in range give no warning.
std::string sceneWithBlock(std::span<const uint8_t> block) {
    return R"({"surfaces": [{"name": "a"}, {"name": "pot", "shaders": [{"settings": {}}, {"block": ")" +
           encodeBase64(block) + R"("}]}]})";
}

std::vector<uint8_t> defaultBlock() {
    auto block = settingsBlock(defaultSettings());
    // A failed EXPECT lets the function go on to its return, which ASSERT could not do in a
    // function with a result.
    EXPECT_TRUE(block.ok());
    return block ? *block : std::vector<uint8_t>{};
}

// The bytes are read unchanged in binary mode. A file that can't be opened gives an empty vector,
// not an error.
std::vector<uint8_t> fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(DamagedBlocks, AreSceneErrorsNamingSurfaceShaderOffsetAndProblem) {
    std::vector<uint8_t> noKeys = defaultBlock();
    // The default settings hold one morph key, so clearing this byte makes the count 0, just below
    // the lowest count allowed.
    noKeys[497] = 0; // the key count
    std::vector<uint8_t> badEnvelope = defaultBlock();
    // A default block ends in 19 presence bytes, one for each envelope entry, all saying absent.
    // It is 884 bytes long, so entry 0 has its presence byte at 884 - 19 = 865 and its data would
    // begin at 866, the offset in the message.
    badEnvelope[badEnvelope.size() - 19] = 1; // entry 0 present, but no envelope data follows
    std::vector<uint8_t> cut = defaultBlock();
    // This leaves bytes 0 to 882, so the presence byte of entry 18, at 883, is the first that
    // can't be read.
    cut.resize(cut.size() - 1);
    // The four letters are too few for the fixed settings, and the message gives the start of that
    // part, byte 0, not byte 4 where the data runs out. The preset file is a different format from
    // a data block, so it is refused once its bytes are read as one.
    const struct {
        std::vector<uint8_t> block;
        const char *message;
    } cases[] = {
        {{'A', 'B', 'C', 'D'}, "data ends early at byte 0 inside the fixed settings"},
        {fileBytes(TINTARO_SOURCE_DIR "/examples/presets/sunset.tnx"),
         "morph key count 0 at byte 497 is outside 1..1024"},
        {noKeys, "morph key count 0 at byte 497 is outside 1..1024"},
        {badEnvelope,
         "envelope entry 0 at byte 866 is not envelope data the envelope service can read"},
        {cut, "data ends early at byte 883 inside envelope entry 18"},
    };
    for (const auto &c : cases) {
        const auto scene = parseSceneText(sceneWithBlock(c.block), "s.json", ".");
        ASSERT_FALSE(scene.ok()) << c.message;
        // The path counts from 0 and the sentence after it from 1, so shaders[1] and shader 2 are
        // the same shader.
        EXPECT_EQ(describe(scene.error()),
                  std::string("s.json: surfaces[1].shaders[1].block: surface 'pot', shader 2: "
                              "damaged data block: ") +
                      c.message);
    }
}

TEST(DamagedBlocks, SoundBlocksPassAndTrailingBytesAreLeftToTheRender) {
    std::vector<uint8_t> block = defaultBlock();
    // The result of checkBlock is the length of the block it found, not a plain yes or no.
    EXPECT_EQ(checkBlock(block).value(), block.size());
    block.push_back(7);
    // The extra byte isn't counted, so a caller can see trailing data by comparing the result with
    // the size it passed in.
    EXPECT_EQ(checkBlock(block).value(), block.size() - 1);
    EXPECT_TRUE(parseSceneText(sceneWithBlock(block), "s.json", ".").ok());
    const std::vector<uint8_t> legacy(497, 0); // version 0: the old layout, fixed part only
    EXPECT_EQ(checkBlock(legacy).value(), 497u);
}

TEST(RangeWarnings, NameThePathAndTheRangeAndKeepTheValue) {
    // Each case has one value out of range, so exactly one warning is due. Real fields print with
    // a decimal point even when given as whole numbers: edgeThreshold 2 appears as 2.0, while the
    // integer field textureOpacity shows 150.
    const struct {
        const char *settings;
        const char *warning;
    } cases[] = {
        {R"({"keys": [{"color": [{"position": 150}]}]})",
         "keys[0].color[0].position: 150 is outside 0 to 100 (kept as given)"},
        {R"({"channels": [{"mode": 99}]})",
         "channels[0].mode: 99 is outside 0 to 12 (kept as given)"},
        {R"({"channels": [{"source": 6}]})",
         "channels[0].source: 6 is outside 0 to 5 (kept as given)"},
        {R"({"channels": [{"textureOpacity": -50}]})",
         "channels[0].textureOpacity: -50 is outside 0 to 100 (kept as given)"},
        {R"({"channels": [{"textureOpacity": 150}]})",
         "channels[0].textureOpacity: 150 is outside 0 to 100 (kept as given)"},
        {R"({"channels": [{"edgeOpacity": 101}]})",
         "channels[0].edgeOpacity: 101 is outside 0 to 100 (kept as given)"},
        {R"({"channels": [{"edgeThreshold": 2}]})",
         "channels[0].edgeThreshold: 2.0 is outside 0 to 1 (kept as given)"},
        {R"({"channels": [{"edgeInvert": 3}]})",
         "channels[0].edgeInvert: 3 is outside true, false, 0 or 1 (kept as given)"},
        {R"({"linkRole": 2})", "linkRole: 2 is outside 0 to 1 (kept as given)"},
        {R"({"dynamicMorph": 5})",
         "dynamicMorph: 5 is outside true, false, 0 or 1 (kept as given)"},
        {R"({"keys": [{"luminosity": [{"position": 0, "value": 1, "active": 2}]}]})",
         "keys[0].luminosity[0].active: 2 is outside true, false, 0 or 1 (kept as given)"},
        {R"({"morphEnvelope": {"keys": [{"time": 0, "value": 0, "tension": 5}]}})",
         "morphEnvelope.keys[0].tension: 5.0 is outside -1 to 1 (kept as given)"},
        {R"({"morphEnvelope": {"keys": [{"time": 0, "value": 0, "continuity": -1.5}]}})",
         "morphEnvelope.keys[0].continuity: -1.5 is outside -1 to 1 (kept as given)"},
        {R"({"morphEnvelope": {"keys": [{"time": 0, "value": 0, "bias": 120}]}})",
         "morphEnvelope.keys[0].bias: 120 is outside -100 to 100 (kept as given)"},
        {R"({"morphEnvelope": {"pre": 3, "keys": []}})",
         "morphEnvelope.pre: 3 is outside 0 to 2 (kept as given)"},
    };
    for (const auto &c : cases) {
        std::vector<Error> warnings;
        const auto settings = settingsFromJsonText(c.settings, "p.json", &warnings);
        ASSERT_TRUE(settings.ok()) << c.settings;
        // This must stop the test on failure, since warnings[0] is read next.
        ASSERT_EQ(warnings.size(), 1u) << c.settings;
        EXPECT_EQ(describe(warnings[0]), std::string("p.json: ") + c.warning);

        // The same settings inside a scene must give the same warning, with the path now starting
        // at the surface: mode becomes surfaces[0].shader.settings.channels[0].mode.
        const std::string scene =
            std::string(R"({"surfaces": [{"name": "a", "shader": {"settings": )") + c.settings +
            "}}]}";
        const auto parsed = parseSceneText(scene, "s.json", ".");
        ASSERT_TRUE(parsed.ok()) << c.settings;
        ASSERT_EQ(parsed->warnings.size(), 1u);
        EXPECT_EQ(describe(parsed->warnings[0]),
                  std::string("s.json: surfaces[0].shader.settings.") + c.warning);
    }
    const auto kept =
        settingsFromJsonText(R"({"channels": [{"mode": 99, "edgeThreshold": 2}]})", "p");
    // The values are neither clamped to 12 and 1 nor replaced by defaults.
    EXPECT_EQ(kept->compositeMode[0], 99);
    EXPECT_EQ(kept->edgeThreshold[0], 2.0);
}

TEST(RangeWarnings, ValuesInRangeAndTheExamplesSayNothing) {
    std::vector<Error> warnings;
    // The limits themselves belong to the range: source 5, opacities 0 and 100, threshold 0 and
    // position 100 all pass. Names such as slave and luminosity are accepted beside numbers.
    ASSERT_TRUE(settingsFromJsonText(
                    R"({"linkRole": "slave", "channels": [{"mode": "luminosity", "source": 5,
                      "textureOpacity": 0, "edgeOpacity": 100, "edgeThreshold": 0, "edgeInvert": 1}],
                      "keys": [{"color": [{"position": 100, "color": [255, 0, 0]}]}]})",
                    "p.json", &warnings)
                    .ok());
    EXPECT_TRUE(warnings.empty());
    for (const char *name : {"composite_modes", "edge_falloff", "envelopes", "master_slave",
                             "morph", "preset_scene"}) {
        const auto scene =
            loadSceneFile(std::string(TINTARO_SOURCE_DIR "/examples/") + name + ".json");
        ASSERT_TRUE(scene.ok()) << describe(scene.error());
        // The text after << is evaluated only when the check fails, so warnings[0] is not touched
        // while the list is empty.
        EXPECT_TRUE(scene->warnings.empty()) << name << ": " << describe(scene->warnings[0]);
    }
}

} // namespace
} // namespace tintaro::host
