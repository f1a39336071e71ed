/*
 * Turns the text of a scene file into a Scene, walking down the JSON and throwing InputError at
 * the first value that does not fit. parseSceneText turns that exception into an Error for its
 * callers. Optional fields left out keep the defaults of the structs they fill. Surfaces are read
 * before objects, because an object names its surface and stores its index. A shader given as a
 * preset, as settings or as base64 ends up as data block bytes in its surface, while warnings and
 * preset paths collect in lists passed down to the shader functions.
 */
#include "host/scene/scene_parse.h"

#include <unordered_map>

#include "host/scene/base64.h"
#include "host/scene/block_check.h"
#include "host/scene/json_input.h"
#include "host/scene/preset_io.h"
#include "host/scene/settings_json.h"
#include "host/scene/shader_block.h"
#include "host/scene/text_file.h"

namespace tintaro::host {
namespace {

// Each list must keep the order of its enumeration (LightKind, ObjectKind, RampAxis), since the
// index of the matched name is cast straight to it.
constexpr const char *lightKinds[] = {"distant", "point"};
constexpr const char *objectKinds[] = {"sphere", "plane", "box"};
constexpr const char *rampAxes[] = {"x", "y", "z", "facing"};

Vec3 unitColor(const JsonAt &at) {
    at.expectArray(3, 3);
    return {at.item(0).number(0, 1), at.item(1).number(0, 1), at.item(2).number(0, 1)};
}

Vec3 lightColor(const JsonAt &at) {
    at.expectArray(3, 3);
    return {at.item(0).number(0, 1e6), at.item(1).number(0, 1e6), at.item(2).number(0, 1e6)};
}

// A point of the scene: within the range where distances between points stay finite.
Vec3 point(const JsonAt &at) {
    at.expectArray(3, 3);
    return {at.item(0).number(-1e6, 1e6), at.item(1).number(-1e6, 1e6),
            at.item(2).number(-1e6, 1e6)};
}

// Gives a unit vector, so (0, 3, 4) becomes (0, 0.6, 0.8); parseCamera's test of the up direction
// relies on that length.
Vec3 direction(const JsonAt &at) {
    const Vec3 v = point(at);
    if (!(length(v) > 0)) at.fail("expected a direction, got a zero vector");
    return normalize(v);
}

Camera parseCamera(const JsonAt &at) {
    at.allowOnly({"position", "target", "up", "fov"});
    Camera camera;
    if (at.has("position")) camera.position = point(at.field("position"));
    if (at.has("target")) camera.target = point(at.field("target"));
    if (at.has("up")) camera.up = direction(at.field("up"));
    if (at.has("fov")) camera.fieldOfView = at.field("fov").number(1, 179);
    // Checked once all fields are read, so a clash with a default is caught too: a target of (0,
    // 0, 6) without a position meets the default position and is refused.
    const Vec3 view = camera.target - camera.position;
    if (!(length(view) > 0)) at.fail("the camera's position and target are the same point");
    // Both vectors have unit length, so the length of their cross product is the sine of the angle
    // between them. Looking straight down with the default up of (0, 1, 0) gives 0 and is refused.
    if (!(length(cross(normalize(view), camera.up)) > 1e-9))
        at.fail("the camera's up direction is along its view");
    return camera;
}

Light parseLight(const JsonAt &at) {
    at.allowOnly({"type", "direction", "position", "color", "intensity"});
    Light light;
    // The bounds 1 to 0 are an empty range, so names are accepted but numbers are not.
    light.kind = static_cast<LightKind>(at.field("type").named(lightKinds, "light type", 1, 0));
    if (light.kind == LightKind::distant)
        light.direction = direction(at.field("direction"));
    else
        light.position = point(at.field("position"));
    if (at.has("color")) light.color = lightColor(at.field("color"));
    if (at.has("intensity")) light.intensity = at.field("intensity").number(0, 1e6);
    return light;
}

// An array sets both ends to one colour. An object may name just one end; the other then keeps
// Background's default and does not copy the named one.
Background parseBackground(const JsonAt &at) {
    Background background;
    if (at.value().is_array()) {
        background.top = background.bottom = unitColor(at);
        return background;
    }
    at.allowOnly({"top", "bottom"});
    if (at.has("top")) background.top = unitColor(at.field("top"));
    if (at.has("bottom")) background.bottom = unitColor(at.field("bottom"));
    return background;
}

std::vector<uint8_t> presetShader(const JsonAt &at, const std::filesystem::path &folder,
                                  std::vector<std::string> &presets) {
    const std::string name = at.string();
    if (name.empty()) at.fail("empty preset path");
    // A relative name such as a/b under the folder scenes gives scenes/a/b; an absolute name
    // replaces the folder.
    const std::filesystem::path path = folder / name; // plain path join: no shell, no expansion
    presets.push_back(path.string());
    const Result<SettingsData> settings = readPreset(path.string());
    if (!settings)
        at.fail("cannot use preset " + quotedInput(path.string()) + ": " +
                settings.error().message);
    Result<std::vector<uint8_t>> block = settingsBlock(*settings);
    if (!block) at.fail(block.error().message);
    return std::move(block).value();
}

// A block given as base64, checked before the module sees it: the module's
// load reports nothing, and a refused block would render as the default.
std::vector<uint8_t> blockShader(const JsonAt &at, const std::string &shaderName) {
    auto bytes = decodeBase64(at.string());
    if (!bytes) at.fail("not valid base64");
    if (bytes->empty()) at.fail("empty data block");
    // The byte count is not compared with the block's size: bytes after the last envelope entry
    // pass here and stay in the block returned.
    const Result<std::size_t> checked = checkBlock(*bytes);
    if (!checked) at.fail(shaderName + ": damaged data block: " + checked.error().message);
    return std::move(bytes).value();
}

// shaderName ("surface 'a', shader 2") is for messages about the block.
std::vector<uint8_t> parseShader(const JsonAt &at, const std::filesystem::path &folder,
                                 const std::string &shaderName, std::vector<Error> &warnings,
                                 std::vector<std::string> &presets) {
    at.allowOnly({"preset", "settings", "block"});
    // Each has counts as 0 or 1, so the sum is the number of forms given: none makes 0, preset
    // with block makes 2, and both are refused.
    const int forms = at.has("preset") + at.has("settings") + at.has("block");
    if (forms != 1) at.fail("give exactly one of preset, settings or block");
    if (at.has("preset")) return presetShader(at.field("preset"), folder, presets);
    if (at.has("block")) return blockShader(at.field("block"), shaderName);
    const JsonAt settingsAt = at.field("settings");
    const SettingsData settings = settingsFromJson(settingsAt, &warnings);
    // The block's version picks its layout: below 200 the module reads only
    // the fixed part, so whatever else the settings say would be lost unseen.
    if (settings.version < firstFullLayoutVersion)
        warnings.push_back(Error{{},
                                 settingsAt.field("version").path(),
                                 std::to_string(settings.version) +
                                     " is below 200: the module reads the old layout, with "
                                     "blendedKey as its one key, and none of keys, dynamicMorph "
                                     "or the envelopes"});
    Result<std::vector<uint8_t>> block = settingsBlock(settings);
    if (!block) at.fail(block.error().message);
    return std::move(block).value();
}

// The base values named in at; values not named stay as they are.
void parseBaseValues(const JsonAt &at, BaseValues &values) {
    // Field names are not checked here, because at also holds the caller's other fields; the
    // caller's allowOnly has to do that.
    if (at.has("color")) values.color = unitColor(at.field("color"));
    const std::pair<const char *, double *> scalars[] = {{"luminosity", &values.luminosity},
                                                         {"diffuse", &values.diffuse},
                                                         {"specular", &values.specular},
                                                         {"reflectivity", &values.reflectivity},
                                                         {"transparency", &values.transparency}};
    for (const auto &[name, value] : scalars) {
        if (at.has(name)) *value = at.field(name).number(0, 1);
    }
}

Ramp parseRamp(const JsonAt &at, const BaseValues &start) {
    at.allowOnly({"axis", "from", "to", "color", "luminosity", "diffuse", "specular",
                  "reflectivity", "transparency"});
    Ramp ramp;
    ramp.axis = static_cast<RampAxis>(at.field("axis").named(rampAxes, "ramp axis", 1, 0));
    // Set before from and to are read, so that either can still override its end of the span.
    if (ramp.axis == RampAxis::facing) ramp.low = 0, ramp.high = 1;
    if (at.has("from")) ramp.low = at.field("from").number(-1e6, 1e6);
    if (at.has("to")) ramp.high = at.field("to").number(-1e6, 1e6);
    // Equal ends leave no distance to blend over, but from may be greater than to. Defaults count
    // as well: on axis y, a from of 1 without to meets the default high of 1 and is refused.
    if (!(ramp.high != ramp.low)) at.fail("the ramp's from and to are the same");
    // The end starts as a copy of the surface's own values, so start must already be complete.
    // With a base diffuse of 0.5 and a ramp that names only luminosity, diffuse stays 0.5 at both
    // ends.
    ramp.end = start;
    parseBaseValues(at, ramp.end);
    return ramp;
}

Surface parseSurface(const JsonAt &at, const std::filesystem::path &folder,
                     std::vector<Error> &warnings, std::vector<std::string> &presets) {
    at.allowOnly({"name", "color", "luminosity", "diffuse", "specular", "glossiness",
                  "reflectivity", "transparency", "ramp", "shader", "shaders"});
    Surface surface;
    surface.name = at.field("name").string();
    if (surface.name.empty()) at.field("name").fail("empty surface name");
    parseBaseValues(at, surface.base);
    if (at.has("glossiness")) surface.glossiness = at.field("glossiness").number(0, 1);
    if (at.has("ramp")) surface.ramp = parseRamp(at.field("ramp"), surface.base);
    if (at.has("shader") && at.has("shaders")) at.fail("give either shader or shaders, not both");
    const std::string named = "surface '" + surface.name + "', shader ";
    if (at.has("shader"))
        surface.shaderBlocks.push_back(
            parseShader(at.field("shader"), folder, named + "1", warnings, presets));
    if (at.has("shaders")) {
        const JsonAt list = at.field("shaders");
        // An empty list is refused; a surface without shaders leaves the field out. Blocks are
        // appended in list order, which is the order of evaluation.
        list.expectArray(1, 16);
        for (std::size_t i = 0; i < list.size(); ++i)
            surface.shaderBlocks.push_back(parseShader(
                list.item(i), folder, named + std::to_string(i + 1), warnings, presets));
    }
    return surface;
}

// Each surface's index by its name: a lookup is one step, however many surfaces.
using SurfaceIndex = std::unordered_map<std::string, int>;

// The match is exact, case included. No return follows the last line because fail always throws.
int surfaceIndex(const JsonAt &at, const SurfaceIndex &surfaces) {
    const std::string name = at.string();
    if (const auto found = surfaces.find(name); found != surfaces.end()) return found->second;
    at.fail("unknown surface " + quotedInput(name));
}

Object parseObject(const JsonAt &at, const SurfaceIndex &surfaces) {
    // The list covers the fields of all three kinds; the code below reads a shape field only for
    // the kind it belongs to.
    at.allowOnly({"type", "center", "radius", "point", "normal", "size", "surface"});
    Object object;
    object.kind = static_cast<ObjectKind>(at.field("type").named(objectKinds, "object type", 1, 0));
    object.surface = surfaceIndex(at.field("surface"), surfaces);
    const char *place = object.kind == ObjectKind::plane ? "point" : "center";
    if (at.has(place)) object.center = point(at.field(place));
    if (object.kind == ObjectKind::sphere && at.has("radius"))
        object.radius = at.field("radius").number(1e-6, 1e6);
    if (object.kind == ObjectKind::plane && at.has("normal"))
        object.normal = direction(at.field("normal"));
    if (object.kind == ObjectKind::box && at.has("size")) {
        const JsonAt size = at.field("size");
        size.expectArray(3, 3);
        object.size = {size.item(0).number(1e-6, 1e6), size.item(1).number(1e-6, 1e6),
                       size.item(2).number(1e-6, 1e6)};
    }
    return object;
}

void parseSurfaces(const JsonAt &at, const std::filesystem::path &folder, Scene &scene,
                   SurfaceIndex &index) {
    at.expectArray(0, 10000);
    std::size_t shaderBytes = 0; // checked as the blocks are made, before the instances exist
    for (std::size_t i = 0; i < at.size(); ++i) {
        Surface surface = parseSurface(at.item(i), folder, scene.warnings, scene.presets);
        // An instance counts as 73,728 bytes plus its block, so 1 GiB holds at most 14,563 of
        // them, while 10,000 surfaces with 16 shaders each would ask for 160,000.
        for (const std::vector<uint8_t> &block : surface.shaderBlocks)
            shaderBytes += shaderInstanceBytes + block.size();
        // Tested after each surface, so the refusal names the one that crossed the limit and the
        // excess is at most that surface's shaders.
        if (shaderBytes > maxShaderMemoryBytes)
            at.item(i).fail("the shaders up to here need more than " +
                            std::to_string(maxShaderMemoryBytes >> 20) +
                            " MiB (each instance about " +
                            std::to_string(shaderInstanceBytes >> 10) + " KiB and its data block)");
        // Runs before the surface is stored, so size() is the index it is about to get, 0 for the
        // first. emplace keeps an existing entry and returns false, which reveals a duplicate
        // name. The surface is moved only afterwards, as its name is still needed here.
        if (!index.emplace(surface.name, static_cast<int>(scene.surfaces.size())).second)
            at.item(i).field("name").fail("surface " + quotedInput(surface.name) +
                                          " defined twice");
        scene.surfaces.push_back(std::move(surface));
    }
}

// The scene in root. Preset paths are resolved against folder. Throws
// InputError.
Scene parseScene(const JsonAt &root, const std::filesystem::path &folder) {
    root.allowOnly(
        {"camera", "lights", "background", "ambient", "fps", "maxDepth", "surfaces", "objects"});
    Scene scene;
    if (root.has("camera")) scene.camera = parseCamera(root.field("camera"));
    if (root.has("lights")) {
        const JsonAt lights = root.field("lights");
        lights.expectArray(0, 64);
        for (std::size_t i = 0; i < lights.size(); ++i)
            scene.lights.push_back(parseLight(lights.item(i)));
    }
    if (root.has("background")) scene.background = parseBackground(root.field("background"));
    if (root.has("ambient")) scene.ambient = root.field("ambient").number(0, 1);
    // The lower limit keeps fps above zero, so the time per frame, 1 / fps, is at most 1000
    // seconds.
    if (root.has("fps")) scene.fps = root.field("fps").number(0.001, 1000);
    if (root.has("maxDepth"))
        scene.maxDepth = static_cast<int>(root.field("maxDepth").integer(0, maxSceneDepth));
    // parseSurfaces fills this map and parseObject reads it, so this order must stay, whatever
    // order the file's fields have. Without surfaces the map is empty and the first object is
    // refused.
    SurfaceIndex surfaces;
    if (root.has("surfaces")) parseSurfaces(root.field("surfaces"), folder, scene, surfaces);
    if (root.has("objects")) {
        const JsonAt objects = root.field("objects");
        objects.expectArray(0, 100000);
        for (std::size_t i = 0; i < objects.size(); ++i)
            scene.objects.push_back(parseObject(objects.item(i), surfaces));
    }
    return scene;
}

} // namespace

Result<Scene> parseSceneText(std::string_view text, const std::string &name,
                             const std::filesystem::path &folder) {
    return readGuarded<Scene>(name, [&] {
        // JsonAt only borrows its value, so root must live until the parse is done.
        const Json root = parseJsonText(text);
        Scene scene = parseScene(JsonAt(root, ""), folder);
        // parseShader knows JSON paths but not the file, so it leaves the file name of its
        // warnings empty; it is filled in here for the whole list.
        for (Error &warning : scene.warnings)
            warning.file = name;
        return scene;
    });
}

Result<Scene> loadSceneFile(const std::filesystem::path &path) {
    const Result<std::string> text = readTextFile(path);
    if (!text) return text.error();
    // Presets are looked up beside the scene file: for scenes/a.json the folder is scenes. A bare
    // file name has an empty parent path, which leaves relative preset paths to the working
    // directory.
    return parseSceneText(*text, path.string(), path.parent_path());
}

} // namespace tintaro::host
