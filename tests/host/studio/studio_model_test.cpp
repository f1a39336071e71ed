// The studio's model: the surface a click picks, the write-back of each
// shader in the form it came in, the panel's copy of the scene and what is
// taken back from it, and when the scene counts as modified.
#include "host/studio/studio_model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "host/raycast/renderer.h"
#include "host/scene/base64.h"
#include "host/scene/preset_io.h"
#include "host/scene/scene_parse.h"
#include "host/scene/settings_json.h"

namespace tintaro::host::studio {
namespace {

namespace fs = std::filesystem;

// Two self-lit spheres, red and green, on plain blue: every pixel's colour
// says which surface its primary ray hit.
constexpr const char *twoSpheres = R"({
  "camera": {"position": [0, 0, 6], "target": [0, 0, 0], "fov": 45},
  "background": {"top": [0, 0, 1], "bottom": [0, 0, 1]}, "ambient": 0,
  "surfaces": [{"name": "red", "color": [1, 0, 0], "luminosity": 1, "diffuse": 0},
               {"name": "green", "color": [0, 1, 0], "luminosity": 1, "diffuse": 0}],
  "objects": [{"type": "sphere", "center": [-1.2, 0.3, 0], "radius": 1, "surface": "red"},
              {"type": "sphere", "center": [1.4, -0.2, -1], "radius": 1.2, "surface": "green"}]
})";

// Renders the scene once and compares every pixel with what a click there would pick, so the
// picking ray and the renderer's primary ray cannot drift apart, not even along the edges of the
// spheres.
TEST(SurfacePick, PicksTheSurfaceTheRenderShowsAtEveryPixel) {
    const Result<Scene> scene = parseSceneText(twoSpheres, "spheres.json", {});
    ASSERT_TRUE(scene.ok()) << describe(scene.error());
    const ShaderOps noShaders{}; // no surface has a shader: the module is never called
    Renderer renderer(*scene, noShaders);
    ASSERT_TRUE(renderer.start().ok());
    constexpr int width = 64, height = 48;
    Image image;
    renderer.renderFrame(0, width, height, image);
    std::set<int> seen;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t *p = image.pixel(x, y);
            // With luminosity 1, diffuse 0 and no ambient light a surface shows its plain colour.
            // Full red means surface 0, full green surface 1, and anything else counts as
            // background, -1.
            const int shown = p[0] == 255 ? 0 : p[1] == 255 ? 1 : -1;
            // Blue must be full exactly where neither sphere is seen. A pixel with a mixed colour
            // fails here instead of passing as background.
            ASSERT_EQ(p[2] == 255, shown == -1) << x << "," << y;
            ASSERT_EQ(pickSurface(*scene, width, height, x, y), shown) << x << "," << y;
            seen.insert(shown);
        }
    // All three answers must have turned up; otherwise a picture of nothing but background could
    // pass the loop.
    EXPECT_EQ(seen, (std::set<int>{-1, 0, 1}));
    // Points outside the picture pick nothing.
    for (const auto &[x, y] : {std::pair{-1, 10}, {width, 10}, {10, -1}, {10, height}})
        EXPECT_EQ(pickSurface(*scene, width, height, x, y), -1) << x << "," << y;
}

// Binary mode keeps the bytes as they are on disk, which the before and after comparisons of files
// rely on.
std::string readText(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path &path, const std::string &text) {
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before anything reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// The block a shader with these readable settings gives.
std::vector<uint8_t> blockOf(const std::string &settings) {
    // The settings are wrapped in a scene with one surface and one shader, so the scene parser
    // builds the block. A failed parse is reported and gives an empty block, since a function that
    // returns a value cannot use ASSERT.
    const std::string scene =
        R"({"surfaces": [{"name": "s", "shader": {"settings": )" + settings + "}}]}";
    const Result<Scene> parsed = parseSceneText(scene, "block.json", {});
    EXPECT_TRUE(parsed.ok()) << (parsed ? "" : describe(parsed.error()));
    return parsed ? parsed->surfaces.at(0).shaderBlocks.at(0) : std::vector<uint8_t>{};
}

// Names the keys field alone, so a compact shader that takes this edit should gain exactly one
// field when saved.
const std::string editedSettings =
    R"({"keys": [{"color": [{"position": 100, "color": [10, 20, 30]}]}]})";

// A scene with a shader in each form: compact settings, a data block, and a
// preset file named by two shaders (once as "./look.tnx").
class StudioFiles : public ::testing::Test {
  protected:
    // Builds the folder from nothing each time. One test calls this again in the middle of its
    // run, so whatever an earlier call left is removed first.
    void SetUp() override {
        // The process id and the test's name keep runs and tests that go on at the same time out
        // of each other's folders.
        folder = fs::temp_directory_path() /
                 ("tintaro_studio_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::vector<uint8_t> packed = blockOf(R"({"linkRole": "slave"})");
        // The preset goes through the real writer, so the scene refers to a proper preset file and
        // not to a text made up here.
        const Result<SettingsData> look = settingsFromJsonText(R"({"dynamicMorph": true})", "look");
        ASSERT_TRUE(look.ok());
        ASSERT_TRUE(writePreset((folder / "look.tnx").string(), *look).ok());
        scenePath = (folder / "scene.json").string();
        writeText(scenePath, R"({
  "surfaces": [
    {"name": "compact", "shader": {"settings": {"dynamicMorph": false}}},
    {"name": "packed", "shader": {"block": ")" +
                                 encodeBase64(packed) + R"("}},
    {"name": "shared a", "shader": {"preset": "look.tnx"}},
    {"name": "shared b", "shaders": [{"preset": "./look.tnx"}, {"settings": {}}]},
    {"name": "plain"}
  ]
})");
        // Built once here, as the tests compare blocks byte for byte with it.
        edited = blockOf(editedSettings);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Opens the scene from disk afresh, so a test can also use it to see what a save has really
    // written. On failure it reports the error and returns an empty model.
    StudioModel open() {
        Result<StudioModel> model = StudioModel::open(scenePath);
        EXPECT_TRUE(model.ok()) << (model ? "" : describe(model.error()));
        return model ? std::move(model).value() : StudioModel{};
    }

    fs::path folder;
    std::string scenePath;
    std::vector<uint8_t> edited;
};

TEST_F(StudioFiles, SavesEachShaderInTheFormItCameIn) {
    StudioModel model = open();
    // The arguments are the surface and then the shader on it, both from 0: this is the second
    // shader of "shared b", which no edit below touches.
    const std::vector<uint8_t> untouched = model.block(3, 1);
    const std::string presetBefore = readText(folder / "look.tnx");
    model.setBlock(0, 0, edited);
    model.setBlock(1, 0, edited);
    model.setBlock(2, 0, edited);
    // Only surface 2 was set. Surface 3 writes the path as "./look.tnx", yet it names the same
    // file, so the edit must show there before any save.
    EXPECT_EQ(model.block(3, 0), edited) << "a shader naming the same preset shares its edit";
    ASSERT_TRUE(model.save().ok());
    EXPECT_FALSE(model.modified());

    // The file is read as plain JSON and not through the model, because the form of each entry is
    // what matters here; the model would show only the blocks.
    const Json written = Json::parse(readText(scenePath));
    const Json &surfaces = written["surfaces"];
    // Compact settings stay compact: the changed field is added, the rest left out.
    std::set<std::string> fields;
    for (const auto &[name, value] : surfaces[0]["shader"]["settings"].items())
        fields.insert(name);
    EXPECT_EQ(fields, (std::set<std::string>{"dynamicMorph", "keys"}));
    // Comparing the whole object also shows that no second form, such as settings, was added
    // beside the block.
    EXPECT_EQ(surfaces[1]["shader"], Json::object({{"block", encodeBase64(edited)}}));
    // Preset shaders keep their reference exactly as it was written, "./" included. Their edit
    // goes into the preset file, whose bytes must therefore differ.
    EXPECT_EQ(surfaces[2]["shader"], Json::object({{"preset", "look.tnx"}}));
    EXPECT_EQ(surfaces[3]["shaders"][0], Json::object({{"preset", "./look.tnx"}}));
    // The untouched empty settings stay empty and are not filled with defaults, and the plain
    // surface gains no shader.
    EXPECT_EQ(surfaces[3]["shaders"][1], Json::object({{"settings", Json::object()}}));
    EXPECT_FALSE(surfaces[4].contains("shader"));
    EXPECT_NE(readText(folder / "look.tnx"), presetBefore);

    // What was written reads back as the blocks edited.
    const StudioModel reread = open();
    for (const auto &[s, n] : {std::pair{0, 0}, {1, 0}, {2, 0}, {3, 0}})
        EXPECT_EQ(reread.block(s, n), edited) << "surface " << s;
    // The shader that was not edited must survive the rewrite of the scene file around it.
    EXPECT_EQ(reread.block(3, 1), untouched);
    EXPECT_FALSE(reread.modified());
}

TEST_F(StudioFiles, AnEditOfPresetShadersAloneLeavesTheSceneFileAlone) {
    StudioModel model = open();
    const std::string before = readText(scenePath);
    // The edit is made through "./look.tnx" on surface 3 and read back below through "look.tnx" on
    // surface 2, from a newly opened model.
    model.setBlock(3, 0, edited);
    ASSERT_TRUE(model.save().ok());
    // The scene file only names the preset, so its text must be the same to the last byte, layout
    // included.
    EXPECT_EQ(readText(scenePath), before);
    EXPECT_EQ(open().block(2, 0), edited);
}

TEST_F(StudioFiles, ModifiedFollowsTheBlocksAgainstTheFile) {
    StudioModel model = open();
    EXPECT_FALSE(model.modified());
    // Kept to put the block back later: modified() compares blocks with what the file holds and is
    // no flag that stays set after the first edit.
    const std::vector<uint8_t> original = model.block(1, 0);
    model.setBlock(1, 0, edited);
    EXPECT_TRUE(model.modified());
    model.setBlock(1, 0, original); // edited back: nothing to save
    EXPECT_FALSE(model.modified());
    model.setBlock(0, 0, edited);
    // Saving moves the point of comparison: the edited block is now the unmodified one.
    ASSERT_TRUE(model.save().ok());
    EXPECT_FALSE(model.modified());
    // A second save after a second edit finds the file as the first left it.
    model.setBlock(0, 0, original);
    // The block the scene first had now counts as a change, because the file holds the edited one
    // since the save.
    EXPECT_TRUE(model.modified());
    ASSERT_TRUE(model.save().ok());
    EXPECT_FALSE(model.modified());
}

TEST_F(StudioFiles, AFileChangedOnDiskIsNotWrittenOver) {
    // The scene file under a settings shader, the preset file under a preset shader.
    const struct {
        int surface;
        std::string file;
    } cases[] = {{0, "scene.json"}, {2, "look.tnx"}};
    for (const auto &[surface, file] : cases) {
        // The first case leaves scene.json holding text that is no scene, so the second needs a
        // fresh folder before it can open the model.
        SetUp();
        StudioModel model = open();
        // The order matters: the model has read the file and taken an edit before the text on disk
        // changes, so save() has to notice the difference itself.
        model.setBlock(surface, 0, edited);
        const std::string theirs = "changed by someone else";
        writeText(folder / file, theirs);
        const Result<void> saved = model.save();
        ASSERT_FALSE(saved.ok()) << file;
        EXPECT_NE(saved.error().message.find("not written over"), std::string::npos)
            << saved.error().message;
        // A refused save must lose neither side: the other text stays on disk, and the edit stays
        // in the model, which still counts as modified.
        EXPECT_EQ(readText(folder / file), theirs);
        EXPECT_TRUE(model.modified()) << "the edit is still there to be saved elsewhere";
    }
}

// Two surfaces naming one preset are one settings object: the second panel
// opens on the first one's edit, and Ctrl+S writes the file once with both.
TEST_F(StudioFiles, ASharedPresetIsOneSettingsObjectForEverySurfaceNamingIt) {
    StudioModel model = open();
    EXPECT_EQ(model.sharers(2, 0), (std::vector<std::pair<int, int>>{{3, 0}}));
    EXPECT_EQ(model.sharers(3, 0), (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_TRUE(model.sharers(3, 1).empty());
    EXPECT_TRUE(model.sharers(0, 0).empty());

    const std::vector<uint8_t> first = blockOf(R"({"dynamicMorph": false})");
    ASSERT_TRUE(model.takeBlock(2, 0, first).value());
    std::string name;
    EXPECT_NE(model.editableText(3, name).find(encodeBase64(first)), std::string::npos)
        << "the panel of the other surface opens without the first edit";
    const std::vector<uint8_t> both = blockOf(R"({"dynamicMorph": false, "keys": [{"color": )"
                                              R"([{"position": 100, "color": [10, 20, 30]}]}]})");
    ASSERT_TRUE(model.takeBlock(3, 0, both).value());
    EXPECT_EQ(model.block(2, 0), both);
    ASSERT_TRUE(model.save().ok());
    EXPECT_FALSE(model.modified());
    StudioModel again = open();
    EXPECT_EQ(again.block(2, 0), both);
    EXPECT_EQ(again.block(3, 0), both);
}

TEST_F(StudioFiles, SavingTwiceFindsTheFilesAsTheFirstSaveLeftThem) {
    StudioModel model = open();
    const std::vector<uint8_t> original = model.block(0, 0);
    // The first round saves the edited block, the second puts the original back. Both rounds
    // change the scene file and the preset file, so the second save would be refused if the model
    // still expected either file as it was first opened.
    for (const std::vector<uint8_t> &block : {edited, original}) {
        model.setBlock(0, 0, block);
        model.setBlock(2, 0, block);
        ASSERT_TRUE(model.save().ok());
        EXPECT_FALSE(model.modified());
    }
    // Surface 3 was not set directly; it shows the block through the preset it shares with surface
    // 2.
    EXPECT_EQ(open().block(3, 0), original);
}

TEST_F(StudioFiles, ThePanelsSceneHoldsBlocksAndOnlyTheEditedShaderComesBack) {
    StudioModel model = open();
    std::string name;
    const std::string copy = model.editableText(1, name);
    EXPECT_EQ(name, "packed");
    EXPECT_EQ(copy.find("preset"), std::string::npos) << "no preset file for the panel to write";
    const Result<Scene> asGiven = parseSceneText(copy, "copy.json", {});
    ASSERT_TRUE(asGiven.ok()) << describe(asGiven.error());
    for (std::size_t s = 0; s < asGiven->surfaces.size(); ++s)
        for (std::size_t n = 0; n < asGiven->surfaces[s].shaderBlocks.size(); ++n)
            EXPECT_EQ(asGiven->surfaces[s].shaderBlocks[n],
                      model.block(static_cast<int>(s), static_cast<int>(n)));

    // The panel hands back surface 1's shader: only that one changes.
    const std::vector<uint8_t> first = model.block(0, 0);
    const Result<bool> taken = model.takeBlock(1, 0, edited);
    ASSERT_TRUE(taken.ok()) << describe(taken.error());
    EXPECT_TRUE(*taken);
    EXPECT_EQ(model.block(1, 0), edited);
    EXPECT_EQ(model.block(0, 0), first);
    EXPECT_TRUE(model.modified());
    const Result<bool> again = model.takeBlock(1, 0, edited);
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(*again) << "the same block again is no change";
}

// What a panel hands back is outside data: a block the host cannot read
// changes nothing.
TEST_F(StudioFiles, ABrokenBlockLeavesTheModelAsItWas) {
    StudioModel model = open();
    const std::vector<uint8_t> cut(edited.begin(), edited.begin() + edited.size() / 2);
    const std::vector<uint8_t> lastByteLost(edited.begin(), edited.end() - 1);
    const std::vector<uint8_t> cases[] = {{}, cut, {1, 2, 3, 4}, lastByteLost};
    const std::vector<uint8_t> before = model.block(3, 1);
    for (const std::vector<uint8_t> &block : cases) {
        EXPECT_FALSE(model.takeBlock(3, 1, block).ok()) << block.size() << " bytes";
        EXPECT_EQ(model.block(3, 1), before);
        EXPECT_FALSE(model.modified());
    }
}

} // namespace
} // namespace tintaro::host::studio
