#!/bin/sh
# tintaro-host panel through scripted sessions: OK writes the settings back
# in the form the scene gave them, Cancel writes nothing, a render afterwards
# shows the change, and bad input is refused.
# Arguments: tintaro-host, the examples folder, a scratch folder.
set -u
host=$1
examples=$2
out=$3
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
scratch "$out"

# The Composite Mode popup set to Multiply, then OK (or Cancel).
printf 'click "Composite Mode" item 1\nok\n' >"$out/multiply.txt"
printf 'click "Composite Mode" item 1\nclick "Add Key"\ncancel\n' >"$out/cancel.txt"

# Readable settings stay readable settings.
cp "$examples/composite_modes.json" "$out/settings.json"
"$host" render "$out/settings.json" --size 96x72 -o "$out/before.png" >/dev/null || fault "render before"
"$host" panel "$out/settings.json" --surface Normal --script "$out/multiply.txt" \
  --snapshot "$out/panel.png" --render "$out/after.png" >"$out/log" 2>&1 || fault "panel on settings: $(cat "$out/log")"
python3 - "$out/settings.json" <<'PY' || fault "the settings form was not written back"
import json, sys
scene = json.load(open(sys.argv[1]))
shader = next(s for s in scene["surfaces"] if s["name"] == "Normal")["shader"]
assert shader["settings"]["channels"][0]["mode"] == "Multiply", shader
PY
[ "$(tail -c 2 "$out/settings.json" | od -An -c | tr -d ' ')" != '\n\n' ] || fault "the scene was written with a blank line at its end"
[ -s "$out/panel.png" ] || fault "no snapshot of the panel"
[ -s "$out/after.png" ] || fault "no render after OK"
# The render command writes the same picture for the same scene: the edit shows.
"$host" render "$out/settings.json" --size 640x480 -o "$out/again.png" >/dev/null
cmp -s "$out/after.png" "$out/again.png" || fault "--render differs from a render of the written scene"
"$host" render "$examples/composite_modes.json" --size 640x480 -o "$out/original.png" >/dev/null
cmp -s "$out/after.png" "$out/original.png" && fault "the render does not show the change"

# An E button opens the toolkit's envelope editor; its OK keeps the new envelope.
printf 'click "E" 0\nok\nok\n' >"$out/envelope.txt"
"$host" panel "$out/settings.json" --surface Normal --script "$out/envelope.txt" >"$out/log" 2>&1 || fault "envelope editor: $(cat "$out/log")"
python3 - "$out/settings.json" <<'PY' || fault "the envelope made in the editor was not written"
import json, sys
scene = json.load(open(sys.argv[1]))
shader = next(s for s in scene["surfaces"] if s["name"] == "Normal")["shader"]
assert "textureOpacityEnvelope" in shader["settings"]["channels"][0], shader
PY

# Cancel writes nothing.
cp "$out/settings.json" "$out/kept.json"
"$host" panel "$out/settings.json" --surface Normal --script "$out/cancel.txt" >"$out/log" 2>&1 || fault "cancel"
cmp -s "$out/settings.json" "$out/kept.json" || fault "Cancel changed the scene"
grep -q "nothing written" "$out/log" || fault "Cancel did not say so"

# A scene naming a preset: the preset file is rewritten, the scene is not.
mkdir -p "$out/presets"
cp "$examples/preset_scene.json" "$out/preset_scene.json"
cp "$examples/presets/sunset.tnx" "$out/presets/sunset.tnx"
"$host" panel "$out/preset_scene.json" --surface sunset --script "$out/multiply.txt" >"$out/log" 2>&1 || fault "panel on a preset scene: $(cat "$out/log")"
cmp -s "$out/preset_scene.json" "$examples/preset_scene.json" || fault "the scene naming a preset changed"
cmp -s "$out/presets/sunset.tnx" "$examples/presets/sunset.tnx" && fault "the named preset was not rewritten"

# A preset edited directly keeps its permission bits.
cp "$examples/presets/sunset.tnx" "$out/direct.tnx"
chmod 640 "$out/direct.tnx"
"$host" panel "$out/direct.tnx" --script "$out/multiply.txt" >"$out/log" 2>&1 || fault "panel on a preset: $(cat "$out/log")"
cmp -s "$out/direct.tnx" "$examples/presets/sunset.tnx" && fault "the preset was not rewritten"
[ "$(stat -c %a "$out/direct.tnx")" = 640 ] || fault "the preset lost its mode"

# A data block stays a data block (one key, no envelope, every setting at its default).
python3 - "$out/settings.json" "$out/block.json" <<'PY'
import base64, json, struct, sys
block = struct.pack("<iB6B6B6i6i6i6d", 210, 0, *range(6), *[0] * 6, *[100] * 6, *[0] * 6,
                    *[100] * 6, *[1.0] * 6)
block += bytes(360) + struct.pack("<ii", 1, 1) + bytes(360) + bytes(19)
assert len(block) == 884
scene = json.load(open(sys.argv[1]))
for s in scene["surfaces"]:
    if s["name"] == "Normal":
        s["shader"] = {"block": base64.b64encode(block).decode()}
json.dump(scene, open(sys.argv[2], "w"))
PY
"$host" panel "$out/block.json" --surface Normal --script "$out/multiply.txt" >"$out/log" 2>&1 || fault "panel on a block: $(cat "$out/log")"
python3 - "$out/block.json" <<'PY' || fault "the block form was not written back"
import base64, json, sys
scene = json.load(open(sys.argv[1]))
block = base64.b64decode(next(s for s in scene["surfaces"] if s["name"] == "Normal")["shader"]["block"])
assert block[11] == 1, block[11]  # composite mode of the Color channel: Multiply
PY

# Refusals: exit code 2 and a message.
expect_two() {
  "$host" panel "$@" >/dev/null 2>"$out/err"
  code=$?
  [ "$code" -eq 2 ] && [ -s "$out/err" ] || fault "not refused (exit $code): $*"
}
expect_two "$out/settings.json"
expect_two "$out/settings.json" --surface "No such surface" --script "$out/multiply.txt"
expect_two "$out/settings.json" --surface Normal --shader 3 --script "$out/multiply.txt"
expect_two "$out/direct.tnx" --surface Normal
expect_two "$out/settings.json" --surface Normal --script "$out/no-such-script.txt"
expect_two "$out/missing.tnx" --script "$out/multiply.txt"
env -u DISPLAY "$host" panel "$out/direct.tnx" >/dev/null 2>"$out/err"
[ $? -eq 2 ] && grep -q -- "--script" "$out/err" || fault "no display and no script: $(cat "$out/err")"
"$host" panel --help | grep -q "usage: tintaro-host panel" || fault "--help"

# Every picture a session writes is named; a Cancel says the settings were not
# written, not that nothing was.
cp "$out/direct.tnx" "$out/named.tnx"
cp "$out/named.tnx" "$out/named.before"
printf 'snapshot %s\ncancel\n' "$out/step.png" >"$out/snapcancel.txt"
"$host" panel "$out/named.tnx" --script "$out/snapcancel.txt" --snapshot "$out/close.png" >"$out/log" 2>"$out/err" ||
  fault "a cancelled session with snapshots: $(cat "$out/log" "$out/err")"
printf 'wrote %s\nwrote %s\ncancelled: the settings were not written\n' "$out/step.png" "$out/close.png" |
  cmp -s - "$out/log" || fault "the pictures of a cancelled session: $(cat "$out/log")"
cmp -s "$out/named.tnx" "$out/named.before" || fault "a cancelled session wrote its preset"

checks_done "PASS: tintaro-host panel"
