#!/usr/bin/env bash
# tintaro-host panel in a real SDL2 window under a private Xvfb: the window
# is titled with the file and surface; the canvas shows the scene's
# spectrum; a failed Save shows its message in a box inside the panel's
# window, which Enter (and the next time Escape) closes, the keyboard the
# panel's again as the requester closes; after an edit the
# window's close button asks "Discard changes?" (Escape keeps editing); a
# click on Add Key and Enter (OK) write the second key into the scene. Then:
# closing after an edit and choosing Discard, and closing without an edit,
# write nothing.
# usage: panel_window.sh TINTARO_HOST SCREEN_PIXEL WINDOW_CLOSE EXAMPLES SCRATCH
set -euo pipefail
host=$1
pixel=$2
close=$3
examples=$4
work=$5

support=$(dirname "$0")/../../support
# shellcheck disable=SC1091 # the libraries are checked on their own
. "$support/testlib.sh" && . "$support/xvfb.sh"
need_window_tools
scratch "$work"
xvfb_pid=""
panel_pid=""
trap 'stop_pids "$panel_pid" "$xvfb_pid"' EXIT

# A display nobody uses; Xvfb refuses a taken one, so try the next.
xvfb_or_fail 141 190

cp "$examples/composite_modes.json" "$work/scene.json"
"$host" panel "$work/scene.json" --surface Normal >"$work/out" 2>"$work/err" &
panel_pid=$!

title='^Tintaro - scene\.json - surface Normal$'
window=$(focus_window "$title") ||
  fail "no window titled with the file and surface: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null)"
sleep 0.3

# The canvas's top row is the spectrum's point at 100: (255, 40, 40).
[ "$("$pixel" "$window" 46 140)" = "255 40 40" ] ||
  fail "the canvas does not show the spectrum: $("$pixel" "$window" 46 140)"

xdotool mousemove --window "$window" 255 398 click 1
sleep 0.3

# A place of plain background, veiled while a box is shown.
background=$("$pixel" "$window" 20 485)
# Save into a folder that does not exist: the requester, then the message.
failed_save() {
  xdotool mousemove --window "$window" 450 419 click 1
  requester=$(focus_window '^Save$') ||
    fail "the file requester did not appear"
  sleep 0.3
  xdotool mousemove --window "$requester" 200 19 click 1
  sleep 0.2
  xdotool type --delay 20 "$work/missing/look.tnx"
  xdotool key Return
  sleep 0.2
  xdotool key Return
  timeout 10 bash -c "while xdotool search --onlyvisible --name '^Save$' >/dev/null; do sleep 0.1; done" ||
    fail "the file requester did not close"
  # The keyboard is the panel's again, with no window manager to give it back.
  sleep 0.5
  [ "$(xdotool getwindowfocus)" = "$window" ] || fail "the keyboard did not go back to the panel"
  [ "$("$pixel" "$window" 20 485)" != "$background" ] ||
    fail "no message box over the panel after a failed save"
}
for closing in Return Escape; do
  failed_save
  xdotool key "$closing"
  sleep 0.5
  [ "$("$pixel" "$window" 20 485)" = "$background" ] ||
    fail "$closing did not close the message box: $("$pixel" "$window" 20 485)"
done
grep -q "the preset was not saved" "$work/err" || fail "the message is not on stderr"
[ ! -e "$work/missing" ] || fail "the failed save made a folder"

# After the edit the close button asks first; Escape keeps the panel open.
"$close" "$window"
sleep 0.5
[ "$("$pixel" "$window" 20 485)" != "$background" ] || fail "closing after an edit did not ask"
xdotool key Escape
sleep 0.5
[ "$("$pixel" "$window" 20 485)" = "$background" ] || fail "Escape did not close the question"
kill -0 "$panel_pid" 2>/dev/null || fail "Keep Editing closed the panel"

xdotool key Return

timeout 10 tail --pid="$panel_pid" -f /dev/null || fail "the panel did not close"
wait "$panel_pid" || fail "tintaro-host panel failed"
panel_pid=""

python3 - "$work/scene.json" <<'PY' || fail "the second key is not in the scene"
import json, sys
scene = json.load(open(sys.argv[1]))
shader = next(s for s in scene["surfaces"] if s["name"] == "Normal")["shader"]
assert len(shader["settings"]["keys"]) == 2
PY
# Closing: with an edit and Discard (Enter), and without an edit, at once.
cp "$work/scene.json" "$work/before.json"
for edited in yes no; do
  "$host" panel "$work/scene.json" --surface Normal >"$work/out" 2>"$work/err" &
  panel_pid=$!
  window=$(focus_window "$title") ||
    fail "the panel's window did not appear again"
  sleep 0.3
  if [ "$edited" = yes ]; then
    xdotool mousemove --window "$window" 255 398 click 1
    sleep 0.3
    "$close" "$window"
    sleep 0.5
    xdotool key Return
  else
    "$close" "$window"
  fi
  timeout 10 tail --pid="$panel_pid" -f /dev/null || fail "closing (edited: $edited) did not close the panel"
  wait "$panel_pid" || fail "tintaro-host panel failed"
  panel_pid=""
  grep -q "cancelled: nothing written" "$work/out" || fail "closing (edited: $edited) was no Cancel"
  cmp -s "$work/scene.json" "$work/before.json" || fail "closing (edited: $edited) wrote the scene"
done
echo "PASS: the panel in a window, driven by xdotool"
