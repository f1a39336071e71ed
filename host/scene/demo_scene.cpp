/*
 * Holds a complete scene as JSON inside the program and offers it both as text and as a parsed
 * Scene. Both functions draw on the same constant, so the text a caller sees is the text that gets
 * parsed. The scene goes through parseSceneText, so a mistake in the JSON shows up as an error
 * when demoScene runs, not when the program is built.
 */
#include "host/scene/demo_scene.h"

#include "host/scene/scene_parse.h"

namespace tintaro::host {
namespace {

// Everything up to the closing )json" is scene data, so a C++ comment placed inside would become
// part of the JSON. Objects refer to surfaces by name, so renaming a surface means changing its
// objects too; the plane and the box share "floor". The spheres have radius 0.8 and centres at
// height 0, so they touch the plane at -0.8, and the ramps from -0.8 to 0.8 along y span their
// full height. In "linked", two reflectivity keys share position 50 with values 0 and 200, which
// puts a jump there instead of a slope.
constexpr std::string_view demoText = R"json({
  "camera": {"position": [0, 1.4, 10], "target": [0, 0.2, 0], "fov": 38},
  "lights": [
    {"type": "distant", "direction": [-0.4, -1, -0.7], "intensity": 0.85},
    {"type": "point", "position": [5, 6, 7], "intensity": 0.35}
  ],
  "background": {"top": [0.06, 0.08, 0.16], "bottom": [0.0, 0.0, 0.0]},
  "ambient": 0.15,
  "surfaces": [
    {"name": "floor", "color": [0.05, 0.05, 0.07], "diffuse": 0.8, "reflectivity": 0.3,
     "ramp": {"axis": "z", "from": -14, "to": 4, "color": [0.5, 0.5, 0.55]}},

    {"name": "gradient", "color": [0, 0, 0], "diffuse": 0.9, "specular": 0.4,
     "ramp": {"axis": "y", "from": -0.8, "to": 0.8, "color": [1, 1, 1]},
     "shader": {"settings": {}}},

    {"name": "rings", "color": [0, 0, 0], "diffuse": 0.9, "specular": 0.3,
     "ramp": {"axis": "facing", "color": [1, 1, 1]},
     "shader": {"settings": {
       "channels": [
         {"target": "luminosity", "edgeThreshold": 0.6, "edgeOpacity": 0, "edgeInvert": true}
       ],
       "keys": [{
         "color": [
           {"position": 100, "color": [255, 40, 40]}, {"position": 80, "color": [255, 220, 0]},
           {"position": 60, "color": [40, 220, 60]}, {"position": 40, "color": [0, 200, 230]},
           {"position": 20, "color": [40, 60, 255]}, {"position": 0, "color": [200, 0, 220]}],
         "luminosity": [{"position": 50, "value": 255}]
       }]}}},

    {"name": "linked", "color": [0.7, 0.7, 0.7], "diffuse": 0.0, "glossiness": 0.7,
     "ramp": {"axis": "y", "from": -0.8, "to": 0.8, "diffuse": 1},
     "shaders": [
       {"settings": {
         "linkRole": "master",
         "channels": [
           {"target": "specular", "source": "diffuse"},
           {"target": "reflectivity", "source": "diffuse"}
         ],
         "keys": [{
           "color": [],
           "specular": [{"position": 100, "value": 255}, {"position": 0, "value": 40}],
           "reflectivity": [{"position": 100, "value": 0}, {"position": 50, "value": 0},
                            {"position": 50, "value": 200}, {"position": 0, "value": 200}]
         }]}},
       {"settings": {
         "linkRole": "slave",
         "channels": [
           {"target": "color", "source": "diffuse", "mode": "Normal"},
           {"target": "diffuse", "source": "diffuse"}
         ],
         "keys": [{
           "color": [{"position": 100, "color": [255, 200, 60]}, {"position": 0, "color": [60, 90, 255]}],
           "diffuse": [{"position": 50, "value": 230}]
         }]}}
     ]},

    {"name": "bands", "color": [0.95, 0.55, 0.1], "diffuse": 0.9, "specular": 0.5,
     "ramp": {"axis": "y", "from": -0.8, "to": 0.8, "color": [0.1, 0.6, 0.95], "luminosity": 1},
     "shader": {"settings": {
       "keys": [{
         "color": [
           {"position": 100, "color": [255, 255, 255]}, {"position": 67, "color": [255, 255, 255]},
           {"position": 66, "color": [60, 60, 60]}, {"position": 34, "color": [60, 60, 60]},
           {"position": 33, "color": [255, 255, 255]}, {"position": 0, "color": [255, 255, 255]}],
         "luminosity": [{"position": 0, "value": 0}]
       }],
       "channels": [
         {"target": "color", "source": "luminosity", "mode": "Multiply"},
         {"target": "luminosity"}
       ]}}},

    {"name": "glass", "color": [0.0, 0.55, 0.65], "diffuse": 0.6, "specular": 0.8, "glossiness": 0.8,
     "ramp": {"axis": "facing", "color": [1, 1, 1]},
     "shader": {"settings": {
       "channels": [{"target": "transparency", "source": "color"}],
       "keys": [{
         "color": [],
         "transparency": [{"position": 100, "value": 235}, {"position": 35, "value": 0}]
       }]}}}
  ],
  "objects": [
    {"type": "plane", "point": [0, -0.8, 0], "normal": [0, 1, 0], "surface": "floor"},
    {"type": "sphere", "center": [-3.4, 0, 0], "radius": 0.8, "surface": "gradient"},
    {"type": "sphere", "center": [-1.7, 0, 0], "radius": 0.8, "surface": "rings"},
    {"type": "sphere", "center": [0, 0, 0], "radius": 0.8, "surface": "linked"},
    {"type": "sphere", "center": [1.7, 0, 0], "radius": 0.8, "surface": "bands"},
    {"type": "sphere", "center": [3.4, 0, 0], "radius": 0.8, "surface": "glass"},
    {"type": "box", "center": [3.4, -0.3, -2.2], "size": [1.2, 1, 1.2], "surface": "floor"}
  ]
})json";

} // namespace

// The view points at a constant with static lifetime, so callers may keep it for as long as the
// program runs.
std::string_view demoSceneText() { return demoText; }

// Parses the text afresh on each call, so a caller that needs the scene repeatedly should keep the
// result. The second argument stands where a file name would go. The JSON refers to no outside
// files, so nothing in the scene depends on the folder ".".
Result<Scene> demoScene() { return parseSceneText(demoText, "built-in demo scene", "."); }

} // namespace tintaro::host
