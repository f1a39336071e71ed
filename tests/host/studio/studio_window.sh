#!/usr/bin/env bash
# tintaro-host studio in a real SDL2 window under a private Xvfb, driven by
# xdotool and checked by its pixels: the morph scene renders; a click on the
# left sphere selects its surface in the list; Enter opens that shader's
# panel, where a colour is typed and OK given; the picture changes on that
# sphere only and the title says the scene is modified; closing then asks
# first (Escape keeps the studio); Ctrl+S writes the new colour in the
# scene's own settings form, and `tintaro-host render` of the written scene
# gives the studio's picture; a Cancel in the panel changes nothing; Space
# plays the frames; closing without edits closes at once.
# usage: studio_window.sh TINTARO_HOST SCREEN_PIXEL SCREEN_CAPTURE WINDOW_CLOSE EXAMPLES SCRATCH
set -euo pipefail
host=$1
pixel=$2
capture=$3
close=$4
examples=$5
work=$6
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

xvfb_or_fail 241 290

# The picture is 320x240 at (8, 8); the list starts at x 336, rows 18 high from y 10.
cp "$examples/morph.json" "$work/scene.json"
"$host" studio "$work/scene.json" --size 320x240 --frames 0-2 >"$work/out" 2>"$work/err" &
studio_pid=$!
window=$(focus_window '^Tintaro Studio - scene\.json$') ||
  fail "no studio window titled with the scene"

background="200 200 204"
accent="70 110 190"
left_sphere="98 128"   # the centre of "dynamic morph"
right_sphere="238 128" # "static morph"
progress="20 292"      # inside the progress bar, shown while frames render
rendered() { [ "$("$pixel" "$window" $left_sphere)" != "0 0 0" ] &&
  [ "$("$pixel" "$window" $progress)" = "$background" ]; }
wait_until 30 rendered || fail "the frames did not render: $("$pixel" "$window" $left_sphere)"
"$capture" "$window" "$work/before.png" 8 8 320 240

# A click on the left sphere selects "dynamic morph" (row 0), not "static morph" (row 2).
xdotool mousemove --window "$window" $left_sphere click 1
wait_until 5 bash -c "[ \"\$('$pixel' '$window' 560 19)\" = '$accent' ]" ||
  fail "the picked surface is not highlighted in the list: $("$pixel" "$window" 560 19)"
[ "$("$pixel" "$window" 560 55)" != "$accent" ] || fail "another surface is highlighted too"

# Enter opens the shader's panel; point row 1's red becomes 250; OK.
title='^Tintaro - scene\.json - surface dynamic morph$'
xdotool key Return
panel=$(focus_window "$title") ||
  fail "Enter opened no panel"
sleep 0.3
edit_morph_red "$panel"
wait_until 10 bash -c "! xdotool search --onlyvisible --name '$title' >/dev/null" ||
  fail "the panel did not close on OK"
modified=$(timeout 10 xdotool search --sync --onlyvisible --name '^Tintaro Studio - scene\.json \*$' | head -1) ||
  fail "the title does not say the scene is modified"
[ "$modified" = "$window" ] || fail "the modified title is on another window"
xdotool windowfocus --sync "$window"
changed() { [ "$("$capture" "$window" "$work/after.png" 8 8 320 240 && cmp -s "$work/before.png" "$work/after.png"; echo $?)" = 1 ] && rendered; }
wait_until 30 changed || fail "the picture did not change after OK"
sleep 0.5
"$capture" "$window" "$work/after.png" 8 8 320 240
python3 - "$here" "$work/before.png" "$work/after.png" <<'PY' || fail "the picture changed in the wrong place"
import sys
sys.path.insert(0, sys.argv[1])
import png_pixels
before, after = png_pixels.read(sys.argv[2]), png_pixels.read(sys.argv[3])
def changes(x0, x1, y0, y1):
    return sum(before[y][x] != after[y][x] for y in range(y0, y1) for x in range(x0, x1))
# The left sphere (centre 90, 120 of the picture) changes, the right one does not.
assert changes(70, 110, 100, 140) > 1000, changes(70, 110, 100, 140)
assert changes(210, 250, 100, 140) == 0, changes(210, 250, 100, 140)
PY

# Closing with an unsaved edit asks; Escape keeps the studio open.
"$close" "$window"
wait_until 5 bash -c "[ \"\$('$pixel' '$window' 560 300)\" != '$background' ]" ||
  fail "closing after an edit did not ask"
xdotool key Escape
wait_until 5 bash -c "[ \"\$('$pixel' '$window' 560 300)\" = '$background' ]" ||
  fail "Escape did not take the question away"
kill -0 "$studio_pid" 2>/dev/null || fail "Keep Editing closed the studio"

# Ctrl+S writes the scene; the title says so.
xdotool key ctrl+s
timeout 10 xdotool search --sync --onlyvisible --name '^Tintaro Studio - scene\.json$' >/dev/null ||
  fail "the title still says modified after Ctrl+S"
grep -qx "wrote $work/scene.json" "$work/out" || fail "Ctrl+S did not say it wrote the scene"
python3 - "$work/scene.json" <<'PY' || fail "the written scene does not hold the new colour"
import json, sys
scene = json.load(open(sys.argv[1]))
surface = next(s for s in scene["surfaces"] if s["name"] == "dynamic morph")
points = surface["shader"]["settings"]["keys"][0]["color"]
assert points[1]["color"] == [250, 30, 120], points[1]
other = next(s for s in scene["surfaces"] if s["name"] == "static morph")
assert "block" not in other["shader"] and "settings" in other["shader"], "the form changed"
PY
"$host" render "$work/scene.json" --size 320x240 -o "$work/render.png" >/dev/null 2>&1 ||
  fail "tintaro-host render of the written scene failed"
python3 - "$here" "$work/render.png" "$work/after.png" <<'PY' || fail "render of the written scene is not the studio's picture"
import sys
sys.path.insert(0, sys.argv[1])
import png_pixels
rendered, shown = png_pixels.read(sys.argv[2]), png_pixels.read(sys.argv[3])
wrong = [(x, y) for y in range(240) for x in range(320) if rendered[y][x] != shown[y][x]]
assert not wrong, "%d pixels differ, first %s" % (len(wrong), wrong[:3])
PY

# Cancel in the panel changes nothing.
cp "$work/scene.json" "$work/saved.json"
xdotool key Return
panel=$(focus_window "$title") ||
  fail "Enter opened no panel the second time"
sleep 0.3
xdotool key Escape
wait_until 10 bash -c "! xdotool search --onlyvisible --name '$title' >/dev/null" ||
  fail "the panel did not close on Escape"
sleep 0.5
[ "$(xdotool getwindowname "$window")" = "Tintaro Studio - scene.json" ] ||
  fail "Cancel marked the scene modified: $(xdotool getwindowname "$window")"

# Space plays: the next frames of the morph show; Space again stops.
xdotool windowfocus --sync "$window"
xdotool key space
played() { "$capture" "$window" "$work/playing.png" 8 8 320 240 && ! cmp -s "$work/after.png" "$work/playing.png"; }
wait_until 10 played || fail "Play showed no other frame"
xdotool key space

# Without unsaved edits the close button closes at once.
"$close" "$window"
timeout 10 tail --pid="$studio_pid" -f /dev/null || fail "the studio did not close"
wait "$studio_pid" || fail "tintaro-host studio failed"
studio_pid=""
cmp -s "$work/scene.json" "$work/saved.json" || fail "Cancel or closing wrote the scene"
echo "PASS: the studio in a window, driven by xdotool"
