#!/usr/bin/env bash
# The way out of a save conflict in tintaro-host studio, in a real SDL2
# window under a private Xvfb, driven by xdotool and checked by its pixels
# and files: after an edit, the scene is changed on disk; Ctrl+S refuses it
# and says so once; Ctrl+R asks first (Escape keeps the edit); Ctrl+Shift+S
# shows the proposed name selected, typing replaces it, Enter writes the
# scene and the preset it names under new names, and the studio is then on
# the new scene; a Save As onto an existing file is refused and the dialog
# stays; Ctrl+R without edits shows the new scene as it is on disk again.
# The shader's line in the list shows a strip of its Color spectrum, which
# follows the edit.
# usage: studio_conflicts.sh TINTARO_HOST SCREEN_PIXEL SCREEN_CAPTURE EXAMPLES SCRATCH
set -euo pipefail
host=$1
pixel=$2
capture=$3
examples=$4
work=$5
here=$(cd "$(dirname "$0")" && pwd)

support=$here/../../support
# shellcheck disable=SC1091 # the libraries are checked on their own
. "$support/testlib.sh" && . "$support/xvfb.sh"
# shellcheck disable=SC1091
. "$here/morph_edit.sh"
need_window_tools
scratch "$work"
xvfb_pid=""
studio_pid=""
trap 'stop_pids "$studio_pid" "$xvfb_pid"' EXIT

xvfb_or_fail 591 640

# The morph scene with one more surface naming a preset file (no object shows it).
cp "$examples/presets/sunset.tnx" "$work/look.tnx"
python3 - "$examples/morph.json" "$work/scene.json" <<'PY'
import json, sys
scene = json.load(open(sys.argv[1]))
scene["surfaces"].append({"name": "spare", "shader": {"preset": "look.tnx"}})
json.dump(scene, open(sys.argv[2], "w"), indent=2)
PY
"$host" studio "$work/scene.json" --size 320x240 --frames 0 >"$work/out" 2>"$work/err" &
studio_pid=$!
window=$(focus_window '^Tintaro Studio - scene\.json$') ||
  fail "no studio window titled with the scene"

background="200 200 204"
accent="70 110 190"
left_sphere="98 128"
progress="20 292"
rendered() { [ "$("$pixel" "$window" $left_sphere)" != "0 0 0" ] &&
  [ "$("$pixel" "$window" $progress)" = "$background" ]; }
wait_until 30 rendered || fail "the frame did not render"
"$capture" "$window" "$work/before.png" 8 8 320 240
# The shader's line (row 1) ends in a strip of its Color spectrum, key 0:
# (30, 30, 120) from 0 to 85, then up to (255, 220, 60) at 100.
swatch_low="533 37"
swatch_high="568 37"
[ "$("$pixel" "$window" $swatch_low)" = "30 30 120" ] ||
  fail "the shader's swatch does not start with its low colour: $("$pixel" "$window" $swatch_low)"
read -r r _ b <<<"$("$pixel" "$window" $swatch_high)"
[ "$r" -gt 200 ] && [ "$b" -lt 100 ] || fail "the swatch does not end in yellow: $r $b"

# An edit: the left sphere's point row 1 red becomes 250 in its panel.
xdotool mousemove --window "$window" $left_sphere click 1
xdotool key Return
title='^Tintaro - scene\.json - surface dynamic morph$'
panel=$(focus_window "$title") || fail "Enter opened no panel"
sleep 0.3
edit_morph_red "$panel"
timeout 10 xdotool search --sync --onlyvisible --name '^Tintaro Studio - scene\.json \*$' >/dev/null ||
  fail "the edit did not mark the scene modified"
xdotool windowfocus --sync "$window"
changed() { "$capture" "$window" "$work/edited.png" 8 8 320 240 &&
  ! cmp -s "$work/before.png" "$work/edited.png" && rendered; }
wait_until 30 changed || fail "the picture did not change after OK"
sleep 0.5
"$capture" "$window" "$work/edited.png" 8 8 320 240
# The swatch follows the edit: point 1's red is 250 now.
[ "$("$pixel" "$window" $swatch_low)" = "250 30 120" ] ||
  fail "the swatch did not follow the edit: $("$pixel" "$window" $swatch_low)"

# Someone else writes the scene; Ctrl+S leaves their file alone and says so once.
python3 -c 'import json, sys; json.dump(json.load(open(sys.argv[1])), open(sys.argv[1], "w"))' \
  "$work/scene.json"
cp "$work/scene.json" "$work/theirs.json"
xdotool key ctrl+s
wait_until 5 grep -q "changed since it was read" "$work/err" || fail "Ctrl+S did not refuse"
[ "$(grep -o "not written" "$work/err" | wc -l)" = 1 ] || fail "the refusal repeats: $(cat "$work/err")"
cmp -s "$work/scene.json" "$work/theirs.json" || fail "Ctrl+S wrote over the changed scene"
[ "$(xdotool getwindowname "$window")" = "Tintaro Studio - scene.json *" ] ||
  fail "the refused save lost the edit"

# Ctrl+R with an edit asks first; Escape keeps the edit.
xdotool key ctrl+r
wait_until 5 bash -c "[ \"\$('$pixel' '$window' 560 300)\" != '$background' ]" ||
  fail "Ctrl+R with an edit did not ask"
xdotool key Escape
wait_until 5 bash -c "[ \"\$('$pixel' '$window' 560 300)\" = '$background' ]" ||
  fail "Escape did not take the question away"
[ "$(xdotool getwindowname "$window")" = "Tintaro Studio - scene.json *" ] ||
  fail "Keep Editing dropped the edit"

# Ctrl+Shift+S: the proposed name is selected in the dialog's field (at y 81..103).
field_selected="200 92"
field_empty="480 92"
xdotool key ctrl+shift+s
wait_until 5 bash -c "[ \"\$('$pixel' '$window' $field_selected)\" = '$accent' ]" ||
  fail "Save As shows no selected name: $("$pixel" "$window" $field_selected)"
# A name that exists is refused and the dialog stays.
xdotool type --delay 20 "theirs.json"
wait_until 5 bash -c "[ \"\$('$pixel' '$window' $field_selected)\" != '$accent' ]" ||
  fail "typing did not replace the proposal"
xdotool key Return
wait_until 5 grep -q "already exists; not written over" "$work/err" ||
  fail "Save As onto an existing file was not refused"
cmp -s "$work/scene.json" "$work/theirs.json" || fail "Save As wrote over a file"
[ "$("$pixel" "$window" $field_empty)" != "$background" ] || fail "the refusal closed the dialog"
# Backspace clears, a new name is typed, Enter writes.
for _ in $(seq 12); do xdotool key BackSpace; done
xdotool type --delay 20 "edited.json"
xdotool key Return
timeout 10 xdotool search --sync --onlyvisible --name '^Tintaro Studio - edited\.json$' >/dev/null ||
  fail "after Save As the studio is not on the new scene: $(xdotool getwindowname "$window")"
grep -qx "wrote $work/edited.json" "$work/out" || fail "Save As did not say it wrote the scene"
grep -qx "wrote $work/edited-look.tnx" "$work/out" || fail "Save As did not say it wrote the preset"
cmp -s "$work/scene.json" "$work/theirs.json" || fail "Save As touched the old scene"
python3 - "$work/edited.json" <<'PY' || fail "the new scene does not hold the edit and the new preset name"
import json, sys
scene = json.load(open(sys.argv[1]))
by_name = {s["name"]: s for s in scene["surfaces"]}
assert by_name["dynamic morph"]["shader"]["settings"]["keys"][0]["color"][1]["color"] == [250, 30, 120]
assert by_name["spare"]["shader"] == {"preset": "edited-look.tnx"}, by_name["spare"]
PY
cmp -s <("$host" preset to-json "$work/edited-look.tnx") <("$host" preset to-json "$work/look.tnx") ||
  fail "the new preset does not hold the old one's settings"
"$host" render "$work/edited.json" --size 320x240 -o "$work/render.png" >/dev/null 2>&1 ||
  fail "the new scene does not render"
python3 - "$here" "$work/render.png" "$work/edited.png" <<'PY' || fail "the new scene renders other than the studio showed"
import sys
sys.path.insert(0, sys.argv[1])
import png_pixels
a, b = png_pixels.read(sys.argv[2]), png_pixels.read(sys.argv[3])
assert a == b
PY

# Ctrl+R without edits reloads at once: the new scene as someone left it shows.
python3 - "$examples/morph.json" "$work/edited.json" <<'PY'
import json, sys
original = json.load(open(sys.argv[1]))
scene = json.load(open(sys.argv[2]))
scene["surfaces"][0] = original["surfaces"][0]
json.dump(scene, open(sys.argv[2], "w"))
PY
xdotool key ctrl+r
back() { "$capture" "$window" "$work/reloaded.png" 8 8 320 240 &&
  cmp -s "$work/before.png" "$work/reloaded.png"; }
wait_until 30 back || fail "Ctrl+R did not show the scene as it is on disk"
[ "$(xdotool getwindowname "$window")" = "Tintaro Studio - edited.json" ] ||
  fail "the reloaded scene is marked modified"

kill -TERM "$studio_pid"
wait "$studio_pid" || fail "tintaro-host studio failed"
studio_pid=""
echo "PASS: save conflicts in the studio, driven by xdotool"
