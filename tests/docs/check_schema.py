#!/usr/bin/env python3
"""Checks docs/scene.schema.json against every example scene and preset JSON,
the demo scene as `render --dump-scene` prints it, and a few scenes that must
fail. The validator below covers the part of JSON Schema the file uses; when
python3-jsonschema is installed the file is also checked by it, so that it
stays a schema other tools read the same way.

Usage: check_schema.py SOURCE_DIR [DEMO_SCENE.json]"""
import json
import re
import sys
from pathlib import Path

ANNOTATIONS = {"$schema", "$id", "title", "description", "$defs"}
KNOWN = ANNOTATIONS | {"$ref", "type", "properties", "additionalProperties", "required",
                       "items", "minItems", "maxItems", "minimum", "maximum", "minLength",
                       "pattern", "anyOf", "oneOf", "allOf", "not", "if", "then", "const"}


def type_ok(value, name):
    if name == "object":
        return isinstance(value, dict)
    if name == "array":
        return isinstance(value, list)
    if name == "string":
        return isinstance(value, str)
    if name == "boolean":
        return isinstance(value, bool)
    if name == "integer":  # as the host reads it: written without a fraction
        return isinstance(value, int) and not isinstance(value, bool)
    if name == "number":
        return isinstance(value, (int, float)) and not isinstance(value, bool)
    raise ValueError("unknown type " + name)


def errors(value, schema, root, path="$"):
    """Yields one message per violation, each with its JSON path."""
    unknown = {k for k in schema if not k.startswith("x-")} - KNOWN
    if unknown:
        raise ValueError("schema keyword outside the checked subset: %s" % sorted(unknown))
    if "$ref" in schema:
        target = root
        for part in schema["$ref"].removeprefix("#/").split("/"):
            target = target[part]
        yield from errors(value, target, root, path)
    if "type" in schema and not type_ok(value, schema["type"]):
        yield "%s: expected %s" % (path, schema["type"])
        return
    for part in schema.get("allOf", []):
        yield from errors(value, part, root, path)
    if "not" in schema and not any(errors(value, schema["not"], root, path)):
        yield "%s: fits what is not allowed (%s)" % (path, schema["not"].get("description", ""))
    if "if" in schema and not any(errors(value, schema["if"], root, path)):
        yield from errors(value, schema.get("then", {}), root, path)
    # As JSON compares: 0 and 0.0 are one number, false is no number.
    if "const" in schema and not (value == schema["const"] and not isinstance(value, bool)):
        yield "%s: %r is not %r" % (path, value, schema["const"])
    for key in ("anyOf", "oneOf"):
        if key in schema:
            passed = sum(1 for s in schema[key] if not any(errors(value, s, root, path)))
            if passed == 0 or (key == "oneOf" and passed > 1):
                yield "%s: %d of the %s alternatives fit" % (path, passed, key)
    if isinstance(value, dict):
        props = schema.get("properties", {})
        for name in schema.get("required", []):
            if name not in value:
                yield "%s: missing %s" % (path, name)
        for name, item in value.items():
            if name in props:
                yield from errors(item, props[name], root, "%s.%s" % (path, name))
            elif schema.get("additionalProperties") is False:
                yield "%s: unknown field %s" % (path, name)
    if isinstance(value, list):
        if len(value) < schema.get("minItems", 0) or len(value) > schema.get("maxItems", 1 << 62):
            yield "%s: %d items" % (path, len(value))
        if "items" in schema:
            for i, item in enumerate(value):
                yield from errors(item, schema["items"], root, "%s[%d]" % (path, i))
    if type_ok(value, "number"):
        if value < schema.get("minimum", value) or value > schema.get("maximum", value):
            yield "%s: %r out of range" % (path, value)
    if isinstance(value, str):
        if len(value) < schema.get("minLength", 0):
            yield "%s: too short" % path
        if "pattern" in schema and not re.search(schema["pattern"], value):
            yield "%s: %r does not match" % (path, value)


def main():
    src = Path(sys.argv[1])
    schema = json.loads((src / "docs/scene.schema.json").read_text())
    settings = {"$ref": "#/$defs/settings"}
    documents = [(p, schema) for p in sorted((src / "examples").glob("*.json"))]
    documents += [(p, settings) for p in sorted((src / "examples/presets").glob("*.json"))]
    if len(sys.argv) > 2:
        documents.append((Path(sys.argv[2]), schema))
    failures = 0
    for path, part in documents:
        found = list(errors(json.loads(path.read_text()), part, schema))
        for message in found[:5]:
            print("%s: %s" % (path, message))
        failures += bool(found)

    # The validator and the schema refuse what the host refuses, and accept what it
    # keeps with a warning (schema_cases.py holds the two to the same verdicts).
    bad = [
        {"camra": {}},
        {"surfaces": [{"name": "a", "shader": {}}]},
        {"surfaces": [{"name": "a", "shader": {"settings": {}, "block": "AAAA"}}]},
        {"surfaces": [{"name": "a", "shader": {"settings": {"channels": [{"mode": "Sparkle"}]}}}]},
        {"surfaces": [{"name": "a", "shader": {"settings": {"keys": [{"color": [{"position": 300}]}]}}}]},
        {"surfaces": [{"name": "a", "shader": {"settings": {"channels": [{"textureOpacity": 1.5}]}}}]},
        {"surfaces": [{"name": "a", "shader": {"settings": {}}, "shaders": []}]},
        {"lights": [{"type": "point"}]},
        {"objects": [{"type": "plane", "surface": "a", "normal": [0, 0, 0]}]},
        {"camera": {"position": [0, 0, 2e6]}},
        {"objects": [{"type": "cone", "surface": "a"}]},
        {"camera": {"fov": 200}},
        {"maxDepth": 2.5},
    ]
    for scene in bad:
        if not any(errors(scene, schema, schema)):
            print("schema accepts a bad scene: %s" % json.dumps(scene))
            failures += 1
    good = {"surfaces": [{"name": "a", "shader": {"settings": {"linkRole": "SLAVE",
            "channels": [{"mode": "multiply", "source": 3, "edgeThreshold": "inf"},
                         {"mode": 99, "textureOpacity": -50, "edgeThreshold": 2}],
            "keys": [{"color": [{"position": 150}]}]}}}]}
    if any(errors(good, schema, schema)):
        print("schema refuses names in another case or values kept with a warning: %s" %
              list(errors(good, schema, schema)))
        failures += 1

    try:
        import jsonschema
    except ImportError:
        jsonschema = None
    if jsonschema is not None:
        validator = jsonschema.Draft202012Validator(schema)
        for path, part in documents:
            if part is schema:
                for e in validator.iter_errors(json.loads(path.read_text())):
                    print("%s: jsonschema: %s" % (path, e.message))
                    failures += 1
        for scene in bad:
            if validator.is_valid(scene):
                print("jsonschema accepts a bad scene: %s" % json.dumps(scene))
                failures += 1

    if failures:
        sys.exit(1)
    print("schema: %d documents valid, %d bad scenes refused" % (len(documents), len(bad)))


main()
