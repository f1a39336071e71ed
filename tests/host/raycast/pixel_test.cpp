// Rendered pixels against values worked out from the shader's formulas. The
// scenes are flat-lit (no ambient light, no lamps, luminosity 1) unless a
// case needs light, so a pixel is the shaded colour itself; the image is 33
// pixels square so the centre pixel looks straight down the camera axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "host/raycast/renderer.h"
#include "host/scene/demo_scene.h"
#include "host/scene/text_file.h"
#include "tests/host/raycast/render_support.h"

namespace tintaro::host {
namespace {

constexpr int side = 33;
constexpr int centre = side / 2;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Rgb &c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

int toByte(double v) { return static_cast<int>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); }

Rgb pixelAt(const Image &image, int x, int y) {
    const uint8_t *p = image.pixel(x, y);
    return {p[0], p[1], p[2]};
}

// A sphere of radius 1 at the origin seen from z = 5, in front of a plane at
// z = -3; surface "s" is the sphere's, "back" the plane's.
std::string sceneWith(const std::string &surface, const std::string &extra = "") {
    return R"({"camera": {"position": [0, 0, 5], "target": [0, 0, 0], "fov": 40}, "ambient": 0,
      "background": [0.2, 0.8, 0.4], "maxDepth": 3)" +
           extra + R"(,
      "surfaces": [)" +
           surface + R"(, {"name": "back", "color": [1, 1, 0], "luminosity": 1, "diffuse": 0}],
      "objects": [{"type": "sphere", "surface": "s"},
                  {"type": "plane", "point": [0, 0, -3], "normal": [0, 0, 1], "surface": "back"}]})";
}

// A single-valued table for a scalar channel, and the channel switched on.
std::string scalarChannel(const char *channel) {
    return std::string(R"({"settings": {"channels": [{"target": ")") + channel + R"("}],
      "keys": [{"color": [], ")" +
           channel + R"(": [{"position": 50, "value": 255}]}]}})";
}

enum class Stage { sphere, tiltedPlane };

struct PixelCase {
    const char *name;
    std::string surface;
    std::string extra; // more scene fields, for the sphere stage
    Rgb centre;
    Stage stage = Stage::sphere;
};

// Default table: entry e = (e, 0, 255 - e). Source of (0.5, 0.5, 0.5): 127.
const Rgb gradientAt127{127, 0, 128};

std::vector<PixelCase> pixelCases() {
    const double b[3] = {0.6, 0.4, 0.2};
    const double t[3] = {200 / 255.0, 100 / 255.0, 50 / 255.0};
    const double cosine = std::sqrt(0.5); // facing cosine of the tilted plane below
    return {
        {"default gradient, Normal",
         R"({"name": "s", "color": [0.5, 0.5, 0.5], "luminosity": 1, "diffuse": 0,
           "shader": {"settings": {}}})",
         "", gradientAt127},
        {"Multiply with a one-point table",
         R"({"name": "s", "color": [0.6, 0.4, 0.2], "luminosity": 1, "diffuse": 0, "shader": {"settings": {
           "channels": [{"mode": "Multiply"}], "keys": [{"color": [{"position": 10, "color": [200, 100, 50]}]}]}}})",
         "", Rgb{toByte(b[0] * t[0]), toByte(b[1] * t[1]), toByte(b[2] * t[2])}},
        {"texture opacity 50 fades halfway",
         R"({"name": "s", "color": [0, 0, 1], "luminosity": 1, "diffuse": 0, "shader": {"settings": {
           "channels": [{"textureOpacity": 50}], "keys": [{"color": [{"position": 10, "color": [255, 0, 0]}]}]}}})",
         "", Rgb{128, 0, 128}},
        {"alpha table scales the opacity",
         R"({"name": "s", "color": [0, 0, 0], "luminosity": 1, "diffuse": 0, "shader": {"settings": {
           "keys": [{"color": [{"position": 10, "color": [255, 255, 255]}],
                     "colorAlpha": [{"position": 10, "value": 51}]}]}}})",
         "", Rgb{51, 51, 51}},
        {"luminosity channel lights the surface",
         R"({"name": "s", "color": [0.2, 0.4, 0.6], "luminosity": 0, "diffuse": 0, "shader": )" +
             scalarChannel("luminosity") + "}",
         "", Rgb{51, 102, 153}},
        {"diffuse channel takes the light",
         R"({"name": "s", "color": [0.2, 0.4, 0.6], "diffuse": 0, "shader": )" +
             scalarChannel("diffuse") + "}",
         R"(, "lights": [{"type": "distant", "direction": [0, 0, -1]}])", Rgb{51, 102, 153}},
        {"specular channel makes a highlight",
         R"({"name": "s", "color": [0, 0, 0], "diffuse": 0, "shader": )" +
             scalarChannel("specular") + "}",
         R"(, "lights": [{"type": "distant", "direction": [0, 0, -1]}])", Rgb{255, 255, 255}},
        {"reflectivity channel mirrors the background",
         R"({"name": "s", "color": [0, 0, 0], "luminosity": 1, "diffuse": 0, "shader": )" +
             scalarChannel("reflectivity") + "}",
         "", Rgb{51, 204, 102}},
        {"transparency channel shows the plane behind",
         R"({"name": "s", "color": [0, 0, 1], "luminosity": 1, "diffuse": 0, "shader": )" +
             scalarChannel("transparency") + "}",
         "", Rgb{255, 255, 0}},
        {"slave indexes with its master's source values",
         // master: 0.2 grey -> index 51 -> (51, 0, 204); the slave still sees index 51, not 85
         R"({"name": "s", "color": [0.2, 0.2, 0.2], "luminosity": 1, "diffuse": 0, "shaders": [
           {"settings": {}},
           {"settings": {"linkRole": "slave", "keys": [{"color": [{"position": 100, "color": [255, 255, 255]},
                                                                  {"position": 0, "color": [0, 0, 0]}]}]}}]})",
         "", Rgb{51, 51, 51}},
        {"edge falloff on a surface at 45 degrees",
         R"({"name": "s", "color": [0, 0, 0], "luminosity": 1, "diffuse": 0, "shader": {"settings": {
           "channels": [{"edgeOpacity": 0}], "keys": [{"color": [{"position": 10, "color": [255, 255, 255]}]}]}}})",
         "", Rgb{toByte(cosine), toByte(cosine), toByte(cosine)}, Stage::tiltedPlane},
        {"inverted edge falloff",
         R"({"name": "s", "color": [0, 0, 0], "luminosity": 1, "diffuse": 0, "shader": {"settings": {
           "channels": [{"edgeOpacity": 0, "edgeInvert": true}],
           "keys": [{"color": [{"position": 10, "color": [255, 255, 255]}]}]}}})",
         "", Rgb{toByte(1 - cosine), toByte(1 - cosine), toByte(1 - cosine)}, Stage::tiltedPlane},
    };
}

// The scene for a case: the sphere, or a plane through the origin turned 45
// degrees from the view.
std::string caseScene(const PixelCase &c) {
    if (c.stage == Stage::sphere) return sceneWith(c.surface, c.extra);
    return R"({"camera": {"position": [0, 0, 5], "target": [0, 0, 0]}, "ambient": 0, "background": [0.2, 0.8, 0.4],
      "surfaces": [)" +
           c.surface + R"(],
      "objects": [{"type": "plane", "point": [0, 0, 0], "normal": [0, 1, 1], "surface": "s"}]})";
}

TEST(Pixels, CentreShowsTheShadedValue) {
    for (const PixelCase &c : pixelCases()) {
        const Image image = test::render(caseScene(c), side, side);
        EXPECT_EQ(pixelAt(image, centre, centre), c.centre) << c.name;
    }
}

// Envelopes built from the scene reach the module and are sampled at frame / fps.
TEST(Pixels, EnvelopesAnimateOverFrames) {
    const std::string linear = R"({"keys": [{"time": 0, "value": 0, "shape": "linear"},
                                            {"time": 1, "value": 100, "shape": "linear"}]})";
    const std::string opacity =
        sceneWith(R"({"name": "s", "color": [0, 0, 1], "luminosity": 1, "diffuse": 0,
      "shader": {"settings": {"channels": [{"textureOpacityEnvelope": )" +
                      linear + R"(}],
                              "keys": [{"color": [{"position": 10, "color": [255, 0, 0]}]}]}}})",
                  R"(, "fps": 30)");
    const struct {
        int frame;
        Rgb centre;
    } frames[] = {{0, {0, 0, 255}}, {15, {128, 0, 128}}, {30, {255, 0, 0}}, {45, {255, 0, 0}}};
    for (const auto &f : frames)
        EXPECT_EQ(pixelAt(test::render(opacity, side, side, f.frame), centre, centre), f.centre)
            << f.frame;

    // Dynamic morph halfway between two keys: each colour byte is the truncated mean.
    const std::string morph =
        sceneWith(R"({"name": "s", "color": [0, 0, 0], "luminosity": 1, "diffuse": 0,
      "shader": {"settings": {"morphEnvelope": {"keys": [{"time": 0, "value": 0, "shape": "linear"},
                                                         {"time": 2, "value": 1, "shape": "linear"}]},
                              "keys": [{"color": [{"position": 50, "color": [0, 0, 1]}]},
                                       {"color": [{"position": 50, "color": [201, 100, 50]}]}]}}})",
                  R"(, "fps": 10)");
    EXPECT_EQ(pixelAt(test::render(morph, side, side, 10), centre, centre), (Rgb{100, 50, 25}));
}

// A frame comes out the same whether the render starts at it or reaches it,
// so an animation can be split across processes by frame range.
TEST(Pixels, AFrameDoesNotDependOnTheFramesBeforeIt) {
    const auto text = readTextFile(TINTARO_SOURCE_DIR "/examples/envelopes.json");
    ASSERT_TRUE(text.ok()) << describe(text.error());
    const Scene scene = test::sceneFrom(*text);
    Image fromStart, alone;
    {
        Renderer renderer(scene, test::moduleOps());
        ASSERT_TRUE(renderer.start().ok());
        for (int frame = 0; frame <= 7; ++frame)
            renderer.renderFrame(frame, 24, 18, fromStart);
    }
    Renderer renderer(scene, test::moduleOps());
    ASSERT_TRUE(renderer.start().ok());
    renderer.renderFrame(7, 24, 18, alone);
    EXPECT_EQ(alone.rgb, fromStart.rgb);
}

TEST(Pixels, BackgroundAndUnshadedSurfacesAreUntouched) {
    const Image image = test::render(
        sceneWith(R"({"name": "s", "color": [0.2, 0.4, 0.6], "luminosity": 1, "diffuse": 0})"),
        side, side);
    EXPECT_EQ(pixelAt(image, centre, centre), (Rgb{51, 102, 153}));
    EXPECT_EQ(pixelAt(image, 0, 0), (Rgb{255, 255, 0})); // the plane fills the corners
    const Image empty = test::render(R"({"background": [0.2, 0.8, 0.4]})", 8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixelAt(empty, x, y), (Rgb{51, 204, 102}));
}

TEST(Pixels, DemoSceneRendersSomethingOfEveryKind) {
    // Frames of the built-in scene: it parses, the module accepts every
    // shader, and the picture is not one flat colour.
    const auto demo = demoScene();
    ASSERT_TRUE(demo.ok()) << describe(demo.error());
    const Image image = test::render(*demo, 64, 48);
    std::set<int> colours;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const Rgb p = pixelAt(image, x, y);
            colours.insert(p.r << 16 | p.g << 8 | p.b);
        }
    EXPECT_GT(colours.size(), 50u);
}

} // namespace
} // namespace tintaro::host
