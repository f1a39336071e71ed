#!/usr/bin/env bash
# tintaro-host panel in a real SDL2 window under a private Xvfb, with its
# live preview: the pane beside the panel shows the scene's render; typing
# a new Spectrum Opacity changes the pane's pixels; Ctrl+Z brings them back
# and the panel with them (OK then writes the settings as they were), and
# Ctrl+Shift+Z brings the edit back again. Then with the worker killed, the
# window says so, goes on, and OK writes the edit without waiting for it.
# usage: preview_window.sh TINTARO_HOST SCREEN_PIXEL EXAMPLES SCRATCH
set -euo pipefail
host=$1
pixel=$2
examples=$3
work=$4

support=$(dirname "$0")/../../support
# shellcheck disable=SC1091 # the libraries are checked on their own
. "$support/testlib.sh" && . "$support/xvfb.sh"
need_window_tools
scratch "$work"
xvfb_pid=""
panel_pid=""
trap 'stop_pids "$panel_pid" "$xvfb_pid"' EXIT

xvfb_or_fail 191 240

cp "$examples/composite_modes.json" "$work/scene.json"
"$host" panel "$work/scene.json" --surface Normal --scale 1 >"$work/out" 2>"$work/err" &
panel_pid=$!
window=$(focus_window '^Tintaro - scene\.json') ||
  fail "no panel window"

# The pane: 320x240 at (648, 8), right of the 640-pixel panel. Its picture
# as a grid of pixels.
pane() {
  local y x
  for y in 30 70 110 150 190 230; do
    for x in 670 710 750 790 830 870 910 950; do printf '%s;' "$("$pixel" "$window" $x $y)"; done
  done
}
# Before its first picture the pane is the window's ground, as between panel and pane.
ground=$(for _ in $(seq 48); do printf '%s;' "$("$pixel" "$window" 644 300)"; done)
first=$(settle "$ground") || fail "the pane shows no render"

# Spectrum Opacity (%) down to 20: the surface shows less of the spectrum.
xdotool mousemove --window "$window" 237 88 click 1
sleep 0.2
xdotool type --delay 30 20
xdotool key Return
edited=$(settle "$first") || fail "the pane did not change after the edit"

xdotool key ctrl+z
settle "$edited" "$first" >/dev/null || fail "Ctrl+Z did not bring the pane's picture back"
xdotool key ctrl+shift+z
settle "$first" "$edited" >/dev/null || fail "Ctrl+Shift+Z did not bring the edit back"
xdotool key ctrl+z
settle "$edited" "$first" >/dev/null || fail "Ctrl+Z after redo did not undo again"

# OK: the panel was undone as well as the picture. (Undo left the click into
# the field, so the field has the keys: the bar's OK is clicked.)
xdotool mousemove --window "$window" 515 487 click 1
timeout 20 tail --pid="$panel_pid" -f /dev/null || fail "the panel did not close"
wait "$panel_pid" || fail "tintaro-host panel failed"
panel_pid=""
python3 - "$work/scene.json" "$examples/composite_modes.json" <<'PY' || fail "OK after undo did not write the settings as they were"
import json, sys
edited, original = (json.load(open(p)) for p in sys.argv[1:])
pick = lambda scene: next(s for s in scene["surfaces"] if s["name"] == "Normal")["shader"]
assert pick(edited) == pick(original), pick(edited)
PY

# The worker killed: the window says so and goes on; OK does not wait for it.
cp "$examples/composite_modes.json" "$work/scene.json"
"$host" panel "$work/scene.json" --surface Normal --scale 1 >"$work/out" 2>"$work/err" &
panel_pid=$!
window=$(focus_window '^Tintaro - scene\.json') ||
  fail "no panel window the second time"
settle "$ground" >/dev/null || fail "the pane shows no render the second time"
worker=$(pgrep -P "$panel_pid" | head -1)
[ -n "$worker" ] || fail "no preview worker beside the panel"
kill -9 "$worker"
xdotool mousemove --window "$window" 237 88 click 1
sleep 0.2
xdotool type --delay 30 20
xdotool key Return
sleep 0.5
xdotool mousemove --window "$window" 515 487 click 1
timeout 10 tail --pid="$panel_pid" -f /dev/null || fail "the panel hung after its worker died"
wait "$panel_pid" || fail "tintaro-host panel failed after its worker died"
panel_pid=""
grep -q "the preview stopped" "$work/err" || fail "the worker's death was not reported"
grep -q '"textureOpacity": 20' "$work/scene.json" || fail "the edit was not written after the worker died"
echo "PASS: the preview pane follows the edit, undo and redo"
