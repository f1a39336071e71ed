#!/usr/bin/env python3
"""The scene schema and the scene reader give every case the same verdict.

Each case is a scene with the verdict the reader gives it: "valid", "warning"
(read, with a warning: the value is kept) or "invalid" (refused, exit 2).
The reader is tintaro-host itself (render at 2x2 in a scratch folder); the
schema is docs/scene.schema.json under jsonschema's Draft 2020-12 validator.
A warning is valid for the schema: a value the reader keeps is never one the
schema refuses. The checks only the reader can make are the cases marked
READER_ONLY: the schema accepts those, and docs/scenes.md names them.

Usage: schema_cases.py SOURCE_DIR TINTARO_HOST SCRATCH_DIR"""
import json
import subprocess
import sys
from pathlib import Path

S = lambda settings: {"surfaces": [{"name": "a", "shader": {"settings": settings}}]}
CH = lambda **fields: S({"channels": [dict(fields)]})
KEY = lambda point: S({"keys": [{"color": [point]}]})
ENV = lambda **key: S({"morphEnvelope": {"keys": [dict({"time": 0, "value": 0}, **key)]}})
OBJ = lambda **fields: {"objects": [dict(fields)]}
LIGHT = lambda **fields: {"lights": [dict(fields)]}

# Checks the reader makes that JSON Schema cannot state.
READER_ONLY = {
    "a surface named twice": "surface names are unique",
    "an object naming no surface of the scene": "an object's surface is one of the scene's",
    "camera target at its position": "the camera's target differs from its position",
    "camera up along the view": "the camera's up is not along its view",
    "two envelope keys at one time": "no two keys of an envelope share a time",
    "a block that is not a data block": "a block decodes as the shader's data block",
    "a preset file that is not there": "a preset names a readable preset file",
    "a normal too short to have a length": "a direction's length is not lost to underflow",
}

CASES = [
    # name, scene, verdict
    ("the empty scene", {}, "valid"),
    ("a plain surface", {"surfaces": [{"name": "a"}]}, "valid"),
    ("defaults of a shader", S({}), "valid"),
    ("an unknown top field", {"camra": {}}, "invalid"),
    ("an unknown surface field", {"surfaces": [{"name": "a", "colour": [1, 1, 1]}]}, "invalid"),
    ("a surface without a name", {"surfaces": [{}]}, "invalid"),
    ("a surface with an empty name", {"surfaces": [{"name": ""}]}, "invalid"),
    ("a surface named twice", {"surfaces": [{"name": "a"}, {"name": "a"}]}, "invalid"),
    ("shader and shaders both", {"surfaces": [{"name": "a", "shader": {"settings": {}},
                                               "shaders": [{"settings": {}}]}]}, "invalid"),
    ("a shader of no form", {"surfaces": [{"name": "a", "shader": {}}]}, "invalid"),
    ("a shader of two forms", {"surfaces": [{"name": "a", "shader": {"settings": {},
                                                                     "block": "AAAA"}}]}, "invalid"),
    ("a block that is not base64", {"surfaces": [{"name": "a", "shader": {"block": "A!"}}]},
     "invalid"),
    ("a block that is not a data block", {"surfaces": [{"name": "a",
                                                        "shader": {"block": "AAAA"}}]}, "invalid"),
    ("a preset file that is not there", {"surfaces": [{"name": "a", "shader": {
        "preset": "no-such-preset.tnx"}}]}, "invalid"),
    ("an object type that is not one", OBJ(type="cone", surface="a"), "invalid"),
    ("an object naming no surface of the scene", OBJ(type="sphere", surface="b"), "invalid"),
    ("a sphere of radius 0", {"surfaces": [{"name": "a"}],
                              "objects": [{"type": "sphere", "surface": "a", "radius": 0}]},
     "invalid"),
    ("a centre beyond 1e6", {"surfaces": [{"name": "a"}], "objects": [
        {"type": "sphere", "surface": "a", "center": [2e6, 0, 0]}]}, "invalid"),
    ("a centre at 1e6", {"surfaces": [{"name": "a"}], "objects": [
        {"type": "sphere", "surface": "a", "center": [1e6, 0, 0]}]}, "valid"),
    ("a plane point beyond -1e6", {"surfaces": [{"name": "a"}], "objects": [
        {"type": "plane", "surface": "a", "point": [0, -2e6, 0]}]}, "invalid"),
    ("a plane normal of length 0", {"surfaces": [{"name": "a"}], "objects": [
        {"type": "plane", "surface": "a", "normal": [0, 0, 0]}]}, "invalid"),
    ("a plane normal of 0.0s", {"surfaces": [{"name": "a"}], "objects": [
        {"type": "plane", "surface": "a", "normal": [0.0, -0.0, 0.0]}]}, "invalid"),
    ("a normal too short to have a length", {"surfaces": [{"name": "a"}], "objects": [
        {"type": "plane", "surface": "a", "normal": [1e-300, 0, 0]}]}, "invalid"),
    ("a normal of length 1e-30", {"surfaces": [{"name": "a"}], "objects": [
        {"type": "plane", "surface": "a", "normal": [1e-30, 0, 0]}]}, "valid"),
    ("a box of size 0", {"surfaces": [{"name": "a"}], "objects": [
        {"type": "box", "surface": "a", "size": [1, 0, 1]}]}, "invalid"),
    ("a point light without position", LIGHT(type="point"), "invalid"),
    ("a distant light without direction", LIGHT(type="distant"), "invalid"),
    ("a distant light in capitals", LIGHT(type="DISTANT", direction=[0, -1, 0]), "valid"),
    ("a point light", LIGHT(type="point", position=[0, 5, 0]), "valid"),
    ("a light direction of length 0", LIGHT(type="distant", direction=[0, 0, 0]), "invalid"),
    ("a light position beyond 1e6", LIGHT(type="point", position=[0, 2e6, 0]), "invalid"),
    ("a light of negative intensity", LIGHT(type="point", position=[0, 1, 0], intensity=-1),
     "invalid"),
    ("a light type that is not one", LIGHT(type="spot", position=[0, 1, 0]), "invalid"),
    ("camera fov 200", {"camera": {"fov": 200}}, "invalid"),
    ("camera position beyond 1e6", {"camera": {"position": [0, 0, 2e6]}}, "invalid"),
    ("camera target beyond -1e6", {"camera": {"target": [-2e6, 0, 0]}}, "invalid"),
    ("camera target at its position", {"camera": {"position": [1, 2, 3],
                                                  "target": [1, 2, 3]}}, "invalid"),
    ("camera up of length 0", {"camera": {"up": [0, 0, 0]}}, "invalid"),
    ("camera up along the view", {"camera": {"position": [0, 0, 6], "target": [0, 0, 0],
                                             "up": [0, 0, 1]}}, "invalid"),
    ("a vector of two numbers", {"camera": {"position": [0, 0]}}, "invalid"),
    ("a vector holding a string", {"camera": {"position": [0, "0", 6]}}, "invalid"),
    ("maxDepth 2.5", {"maxDepth": 2.5}, "invalid"),
    ("a surface colour above 1", {"surfaces": [{"name": "a", "color": [2, 0, 0]}]}, "invalid"),
    # settings: outside the panel's range is kept with a warning
    ("mode 99", CH(mode=99), "warning"),
    ("mode 300", CH(mode=300), "invalid"),
    ("a mode name that is not one", CH(mode="Sparkle"), "invalid"),
    ("a mode in capitals", CH(mode="MULTIPLY"), "valid"),
    ("opacity 150", CH(textureOpacity=150), "warning"),
    ("opacity -50", CH(textureOpacity=-50), "warning"),
    ("opacity beyond 32 bits", CH(textureOpacity=1 << 40), "invalid"),
    ("opacity 1.5", CH(textureOpacity=1.5), "invalid"),
    ("edge opacity 101", CH(edgeOpacity=101), "warning"),
    ("edge threshold 2", CH(edgeThreshold=2), "warning"),
    ("edge threshold inf", CH(edgeThreshold="inf"), "warning"),
    ("edge threshold as a word", CH(edgeThreshold="wide"), "invalid"),
    ("edge invert 2", CH(edgeInvert=2), "warning"),
    ("source 9", CH(source=9), "warning"),
    ("source 256", CH(source=256), "invalid"),
    ("a target name", CH(target="specular", mode="screen"), "valid"),
    ("a target 6", CH(target=6), "invalid"),
    ("seven channels", S({"channels": [{}] * 7}), "invalid"),
    ("linkRole 5", S({"linkRole": 5}), "warning"),
    ("linkRole slave in capitals", S({"linkRole": "SLAVE"}), "valid"),
    ("dynamicMorph 2", S({"dynamicMorph": 2}), "warning"),
    ("version 150", S({"version": 150}), "warning"),
    ("no morph key", S({"keys": []}), "invalid"),
    ("a point at position 150", KEY({"position": 150}), "warning"),
    ("a point at position 300", KEY({"position": 300}), "invalid"),
    ("a point colour 300", KEY({"color": [300, 0, 0]}), "invalid"),
    ("a point with color and value", KEY({"color": [1, 2, 3], "value": 4}), "invalid"),
    ("a point with value only", KEY({"value": 200, "position": 50, "active": True}), "valid"),
    ("a point active 2", KEY({"active": 2}), "warning"),
    ("seven points", S({"keys": [{"color": [{}] * 7}]}), "invalid"),
    ("an envelope key's tension 2", ENV(tension=2), "warning"),
    ("an envelope key's bias 200", ENV(bias=200), "warning"),
    ("an envelope key without time", S({"morphEnvelope": {"keys": [{"value": 1}]}}), "invalid"),
    ("an envelope key's shape that is not one", ENV(shape="bouncy"), "invalid"),
    ("two envelope keys at one time", S({"morphEnvelope": {"keys": [
        {"time": 0, "value": 0}, {"time": 0, "value": 1}]}}), "invalid"),
    ("an envelope time as text", ENV(time="soon"), "invalid"),
]


def reader_verdict(host, scratch, n, scene):
    path = scratch / ("case%02d.json" % n)
    path.write_text(json.dumps(scene))
    run = subprocess.run([host, "render", path.name, "--size", "2x2", "-o", "case%02d.png" % n],
                         cwd=scratch, capture_output=True, text=True, errors="replace")
    if run.returncode == 2:
        return "invalid", run.stderr.strip()
    if run.returncode != 0:
        return "failed %d" % run.returncode, run.stderr.strip()
    return ("warning" if "warning:" in run.stderr else "valid"), run.stderr.strip()


def main():
    src, host, scratch = Path(sys.argv[1]), str(Path(sys.argv[2]).resolve()), Path(sys.argv[3])
    scratch.mkdir(parents=True, exist_ok=True)
    import jsonschema
    schema = json.loads((src / "docs/scene.schema.json").read_text())
    validator = jsonschema.Draft202012Validator(schema)
    faults = 0
    named = set()
    for n, (name, scene, expected) in enumerate(CASES):
        reader, said = reader_verdict(host, scratch, n, scene)
        schema_valid = validator.is_valid(scene)
        want_schema = expected != "invalid" or name in READER_ONLY
        if name in READER_ONLY:
            named.add(name)
        if reader != expected:
            print("%s: the reader says %s, not %s (%s)" % (name, reader, expected, said))
            faults += 1
        if schema_valid != want_schema:
            first = next(iter(validator.iter_errors(scene)), None)
            print("%s: the schema %s it, the reader says %s%s" % (
                name, "accepts" if schema_valid else "refuses", reader,
                "" if first is None else " (schema: %s)" % first.message))
            faults += 1
    for name in sorted(set(READER_ONLY) - named):
        print("READER_ONLY names no case: %s" % name)
        faults += 1
    # Every reader-only check is named in the scene reference.
    reference = (src / "docs/scenes.md").read_text()
    for check in READER_ONLY.values():
        if check not in reference:
            print("docs/scenes.md does not name the reader-only check: %s" % check)
            faults += 1
    if faults:
        sys.exit(1)
    print("schema and reader agree on %d scenes (%d checks only the reader makes)" %
          (len(CASES), len(READER_ONLY)))


main()
