#!/bin/sh
# tintaro-host panel around the panel: OK writes compact settings back
# compact, a shared preset is named before it is written, a session with
# Disable on says that it is not saved, and --help documents the counting
# and the script language.
# Arguments: tintaro-host, the examples folder, a scratch folder.
set -u
host=$1
examples=$2
out=$3
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
scratch "$out"

# Compact settings: only the changed field is added, the given spelling stays.
python3 - "$examples/composite_modes.json" "$out/compact.json" <<'PY'
import json, sys
scene = json.load(open(sys.argv[1]))
for s in scene["surfaces"]:
    if s["name"] == "Normal":
        s["shader"] = {"settings": {"linkRole": 0, "channels": [{"mode": "Screen"}]}}
json.dump(scene, open(sys.argv[2], "w"))
PY
printf 'click "Spectrum Opacity (%%)" item 0\ntype "42"\nkey enter\nok\n' >"$out/opacity.txt"
"$host" panel "$out/compact.json" --surface Normal --script "$out/opacity.txt" >"$out/log" 2>&1 ||
  fault "panel on compact settings: $(cat "$out/log")"
python3 - "$out/compact.json" <<'PY' || fault "compact settings did not stay compact"
import json, sys
scene = json.load(open(sys.argv[1]))
settings = next(s for s in scene["surfaces"] if s["name"] == "Normal")["shader"]["settings"]
assert settings == {"linkRole": 0, "channels": [{"mode": "Screen", "textureOpacity": 42}]}, settings
PY

# A preset shared by two surfaces: the other one is named before the write.
mkdir -p "$out/presets"
cp "$examples/preset_scene.json" "$out/preset_scene.json"
cp "$examples/presets/sunset.tnx" "$out/presets/sunset.tnx"
printf 'ok\n' >"$out/ok.txt"
"$host" panel "$out/preset_scene.json" --surface sunset --script "$out/ok.txt" >"$out/log" 2>&1 ||
  fault "panel on a shared preset: $(cat "$out/log")"
grep -q "also used by surface 'sunset box'" "$out/log" || fault "the sharing surface is not named: $(cat "$out/log")"
[ "$(grep -n "also used by" "$out/log" | cut -d: -f1)" -lt "$(grep -n "^wrote" "$out/log" | cut -d: -f1)" ] ||
  fault "the note comes after the write"
"$host" panel "$out/presets/sunset.tnx" --script "$out/ok.txt" >"$out/log" 2>&1
grep -q "also used by" "$out/log" && fault "a preset opened alone is said to be shared"

# Disable is for the session only, and OK says so.
printf 'click "Disable"\nok\n' >"$out/disable.txt"
"$host" panel "$out/compact.json" --surface Normal --script "$out/disable.txt" >"$out/log" 2>&1 ||
  fault "panel with Disable: $(cat "$out/log")"
grep -q "Disable is on for this session only" "$out/log" || fault "no note on Disable: $(cat "$out/log")"
"$host" panel "$out/compact.json" --surface Normal --script "$out/ok.txt" >"$out/log" 2>&1
grep -q "Disable" "$out/log" && fault "a note on Disable without it: $(cat "$out/log")"

# --shader counts from 1, as the messages do: 2 is the second shader of the
# surface, 3 is named as missing, 0 is refused.
cp "$examples/master_slave.json" "$out/layered.json"
printf 'click "Composite Mode" item 4\nok\n' >"$out/difference.txt"
"$host" panel "$out/layered.json" --surface layered --shader 2 --script "$out/difference.txt" >"$out/log" 2>&1 ||
  fault "--shader 2: $(cat "$out/log")"
python3 - "$examples/master_slave.json" "$out/layered.json" <<'PY' || fault "--shader 2 did not edit the second shader"
import json, sys
given, written = (next(s for s in json.load(open(p))["surfaces"] if s["name"] == "layered")["shaders"]
                  for p in sys.argv[1:])
assert written[0] == given[0], written[0]
assert written[1] != given[1] and "Difference" in json.dumps(written[1]), written[1]
PY
"$host" panel "$out/layered.json" --surface layered --shader 3 --script "$out/ok.txt" >/dev/null 2>"$out/err"
grep -q "has no shader 3" "$out/err" || fault "--shader 3 of 2: $(cat "$out/err")"
"$host" panel "$out/layered.json" --surface layered --shader 0 --script "$out/ok.txt" >/dev/null 2>"$out/err"
[ $? -eq 2 ] || fault "--shader 0 not refused"

# --help: how --shader counts, and every step of the script language.
"$host" panel --help >"$out/help"
grep -q "counted from 1" "$out/help" || fault "--help does not say how --shader counts"
for step in click doubleclick drag type key snapshot ok cancel item; do
  grep -q "^  $step\|$step " "$out/help" || fault "--help does not document '$step'"
done
for term in selectall 'item \"TEXT\"' 'row R colour' 'row R position'; do
  grep -q "$term" "$out/help" || fault "--help does not document '$term'"
done

# --scale takes 1 or 2.
"$host" panel "$out/compact.json" --surface Normal --scale 3 --script "$out/ok.txt" >/dev/null 2>"$out/err"
[ $? -eq 2 ] && grep -q -- "--scale takes 1 or 2" "$out/err" || fault "--scale 3 not refused: $(cat "$out/err")"
"$host" panel "$out/compact.json" --surface Normal --scale 2 --script "$out/ok.txt" >"$out/log" 2>&1 ||
  fault "--scale 2 with a script: $(cat "$out/log")"

# The worked session of docs/panel.md, as written there.
docs=$examples/../docs
mkdir -p "$out/worked"
sed -n "/^cat >steps.txt <<'EOF'$/,/^EOF$/p" "$docs/panel.md" | sed '1d;$d' >"$out/worked/steps.txt"
[ -s "$out/worked/steps.txt" ] || fault "no worked session in docs/panel.md"
cp "$examples/composite_modes.json" "$out/worked/my_scene.json"
(cd "$out/worked" && "$host" panel my_scene.json --surface Normal --script steps.txt --render after.png) \
  >"$out/log" 2>"$out/err" || fault "the worked session: $(cat "$out/log" "$out/err")"
printf 'wrote panel.png\nwrote my_scene.json\nwrote after.png\n' | cmp -s - "$out/log" || fault "the worked session printed: $(cat "$out/log")"
[ -s "$out/worked/panel.png" ] && [ -s "$out/worked/after.png" ] || fault "the worked session's pictures"
python3 - "$out/worked/my_scene.json" <<'PY' || fault "the worked session wrote something else"
import json, sys
scene = json.load(open(sys.argv[1]))
settings = next(s for s in scene["surfaces"] if s["name"] == "Normal")["shader"]["settings"]
assert settings["channels"][0] == {"target": "color", "source": "luminosity", "mode": "Screen",
                                   "textureOpacity": 60}, settings
assert settings["channels"][1] == {"target": "luminosity"}, settings
assert settings["keys"][0]["color"][0] == {"position": 80, "color": [255, 40, 40]}, settings
PY

# Point rows by name: the steps aim at the row's controls, any case, and a
# name that is not there is named by the line of the file as written.
cp "$examples/presets/sunset.tnx" "$out/rows.tnx"
cat >"$out/rows.txt" <<'EOF'
# Row 1's red and blue, row 2's position, row 4's Active.
click row 1 colour item 0
type 10
key enter
click row 1 color item 2
type 99
key enter
click ROW 2 Position item 0
type 35
key enter
click row 4 active
ok
EOF
"$host" panel "$out/rows.tnx" --script "$out/rows.txt" >"$out/log" 2>&1 ||
  fault "panel with rows by name: $(cat "$out/log")"
"$host" preset to-json "$out/rows.tnx" -o "$out/rows.json" >/dev/null 2>&1 || fault "rows.tnx does not read"
python3 - "$out/rows.json" <<'PY' || fault "the rows by name edited something else"
import json, sys
rows = json.load(open(sys.argv[1]))["keys"][0]["color"]
assert rows[1] == {"position": 70, "color": [10, 150, 99], "active": True}, rows
assert rows[2] == {"position": 35, "color": [200, 40, 60], "active": True}, rows
assert rows[4]["active"] is True and rows[5]["active"] is False, rows
PY
printf 'ok\n\nclick row 1 tint\n' >"$out/badrow.txt"
"$host" panel "$out/rows.tnx" --script "$out/badrow.txt" >"$out/log" 2>&1
[ $? -eq 2 ] || fault "an unknown row part is not an argument error"
grep -q "badrow.txt:3: 'row' expects R" "$out/log" || fault "an unknown row part: $(cat "$out/log")"

checks_done "PASS: tintaro-host panel around the panel"
