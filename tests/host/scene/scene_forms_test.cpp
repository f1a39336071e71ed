// The three ways a scene gives a shader (readable settings, a preset file,
// the module's own block in base64) reach the module as the same data block,
// and the module reads that block whole: saving the loaded instance gives it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/fault.h"
#include "host/scene/base64.h"
#include "host/scene/scene_parse.h"
#include "host/scene/settings_json.h"
#include "host/scene/shader_block.h"
#include "host/services/memory_state.h"
#include "persist/format/preset_file.h"
#include "persist/format/preset_format.h"
#include "tests/support/test_server.h"

namespace tintaro::host {
namespace {

// Builds one set of shader settings, turns it into the module's data block by several routes and
// compares the bytes. The JSON text is the common source: settingsBlock makes the expected block
// from it, and blockOf obtains a block by parsing a whole scene. One test goes back from block to
// settings, another passes the block through the module's own load and save. Agreement throughout
// means a scene may use whichever form it likes.
constexpr const char *settingsText = R"({
  "linkRole": "slave", "dynamicMorph": false,
  "channels": [{"target": "specular", "source": "luminosity", "mode": "screen", "textureOpacity": 70,
                "edgeInvert": true, "edgeOpacity": 20, "edgeThreshold": 0.35,
                "edgeOpacityEnvelope": {"pre": "constant", "post": "repeat", "keys": [
                   {"time": 0, "value": 10, "shape": "linear"}, {"time": 1.5, "value": 90, "tension": 0.5, "bias": -20}]}}],
  "keys": [{"color": [{"position": 100, "color": [1, 2, 3]}]}, {"specular": [{"position": 0, "value": 9}]}],
  "morphEnvelope": {"keys": [{"time": 0, "value": 0}, {"time": 2, "value": 1}]}
})";

// Wraps the shader JSON in a scene with one surface and returns that surface's first block.
// Relative preset paths are resolved against folder. A scene that fails to parse records a failure
// and yields an empty vector, so the caller's comparison fails as well instead of reading a
// missing result.
std::vector<uint8_t> blockOf(const std::string &shaderJson, const std::filesystem::path &folder) {
    const std::string scene = R"({"surfaces": [{"name": "s", "shader": )" + shaderJson + "}]}";
    const auto parsed = parseSceneText(scene, "forms.json", folder);
    EXPECT_TRUE(parsed.ok()) << (parsed ? "" : describe(parsed.error()));
    return parsed ? parsed->surfaces.at(0).shaderBlocks.at(0) : std::vector<uint8_t>{};
}

TEST(SceneForms, ABlockGivesBackTheSettingsItWasMadeFrom) {
    const Json json = Json::parse(settingsText);
    const SettingsData settings = settingsFromJson(JsonAt(json, ""));
    const Result<std::vector<uint8_t>> block = settingsBlock(settings);
    ASSERT_TRUE(block.ok());
    const Result<SettingsData> back = blockSettings(*block);
    ASSERT_TRUE(back.ok()) << describe(back.error());
    EXPECT_EQ(format::encodePreset(*back), format::encodePreset(settings));
    // A block cut short, and one of the layout below version 200, give no settings.
    EXPECT_FALSE(blockSettings(std::span(*block).first(block->size() - 3)).ok());
    std::vector<uint8_t> legacy = *block;
    // The copy keeps its full length, so it is the changed first byte that must cause the refusal,
    // not a lack of data.
    legacy[0] = 150;
    EXPECT_FALSE(blockSettings(legacy).ok());
}

TEST(SceneForms, SettingsPresetAndBlockGiveTheSameBytes) {
    const Json json = Json::parse(settingsText);
    const SettingsData settings = settingsFromJson(JsonAt(json, ""));
    const auto made = settingsBlock(settings);
    ASSERT_TRUE(made.ok()) << describe(made.error());
    const std::vector<uint8_t> &expected = *made;
    base::Fault error;

    // The process id keeps test processes running at the same time out of each other's folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("tintaro_forms_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "sub dir");
    // The space and the dollar sign in the path would break if the name were split or expanded on
    // its way to the file.
    ASSERT_TRUE(
        format::writePresetFile((folder / "sub dir" / "p $HOME.tnx").string(), settings, error))
        << error.reason;

    EXPECT_EQ(blockOf(std::string(R"({"settings": )") + settingsText + "}", folder), expected);
    EXPECT_EQ(blockOf(R"({"preset": "sub dir/p $HOME.tnx"})", folder), expected); // taken literally
    EXPECT_EQ(blockOf(R"({"block": ")" + encodeBase64(expected) + R"("})", folder), expected);
    std::filesystem::remove_all(folder);
}

TEST(SceneForms, TheModuleReadsTheWholeBlock) {
    const Json json = Json::parse(settingsText);
    const auto made = settingsBlock(settingsFromJson(JsonAt(json, "")));
    ASSERT_TRUE(made.ok()) << describe(made.error());
    const std::vector<uint8_t> &block = *made;

    const ShaderOps &ops = test::ops();
    void *instance = ops.create();
    ASSERT_NE(instance, nullptr);
    MemoryLoadState in(block);
    const LoadState loadState = in.state();
    ops.load(instance, &loadState);
    // Equal bytes after saving would not reveal unread data at the end, so the read position is
    // checked separately.
    EXPECT_EQ(in.position(), block.size());
    MemorySaveState out;
    const SaveState saveState = out.state();
    ops.save(instance, &saveState);
    EXPECT_EQ(out.bytes(), block);
    ops.destroy(instance);
}

} // namespace
} // namespace tintaro::host
