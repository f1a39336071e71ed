#!/usr/bin/env bash
# tintaro-host panel in a real SDL2 window under a private Xvfb, with its
# live preview, and the Color dialog of the first point's colour: a pick in
# the dialog's field and a hex typed (before Enter) show at once in the
# dialog's New swatch, in the panel's row and in the preview pane; Cancel
# puts the old colour back everywhere. Opened again, the hex typed and OK
# keep it; the keyboard is the panel's again as the dialog closes (no window
# manager here), so Ctrl+Z undoes the whole dialog as one edit, Ctrl+Shift+Z
# brings it back, and the panel's OK writes it.
# usage: colour_live_window.sh TINTARO_HOST SCREEN_PIXEL EXAMPLES SCRATCH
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

xvfb_or_fail 291 340

cp "$examples/composite_modes.json" "$work/scene.json"
"$host" panel "$work/scene.json" --surface Normal --scale 1 ${PREVIEW_OUT:+--preview-out "$PREVIEW_OUT"} >"$work/out" 2>"$work/err" &
panel_pid=$!
window=$(focus_window '^Tintaro - scene\.json') || fail "no panel window"

# The pane's picture (320x240 at (648, 8)), hashed.
pane() { "$pixel" "$window" 648 8 320 240; }
# Waits (5 s) until the pixel at X Y of window W reads RGB; fails with WHAT.
shows() {
  local seen=""
  for _ in $(seq 50); do
    seen=$("$pixel" "$1" "$2" "$3")
    [ "$seen" = "$4" ] && return 0
    sleep 0.1
  done
  fail "$5: $seen, not $4"
}
# Before its first picture the pane is the window's ground, as between panel and pane.
ground=$("$pixel" "$window" 644 300)
for _ in $(seq 100); do
  [ "$("$pixel" "$window" 808 128)" != "$ground" ] && break
  sleep 0.1
done
first=$(settle "") || fail "the pane shows no render"

# The first point's swatch (255, 40, 40) opens the dialog.
row_swatch="$window 281 188"
red="255 40 40" picked="208 74 26"
# shellcheck disable=SC2086 # the window and the place, as words
shows $row_swatch "$red" "the first point's swatch"
open_dialog() {
  xdotool mousemove --window "$window" 281 188 click 1
  dialog=$(focus_window '^Color$') || fail "the Color dialog did not open"
  # Off the pane, whose pixels are read through it (no window manager here).
  xdotool windowmove --sync "$dialog" 0 561
  sleep 0.3
}
new_swatch() { echo "$dialog 155 152"; }
open_dialog
# shellcheck disable=SC2046 # the window and the place, as words
shows $(new_swatch) "$red" "the dialog's New swatch as it opens"

# A pick in the field (top left: hue 0, full saturation, value as it was).
xdotool mousemove --window "$dialog" 10 10 click 1
# shellcheck disable=SC2046
shows $(new_swatch) "255 0 0" "New after a pick in the field"
# shellcheck disable=SC2086
shows $row_swatch "255 0 0" "the panel's row after a pick in the dialog"

# A hex typed, before Enter.
xdotool mousemove --window "$dialog" 270 152 click 1
sleep 0.2
xdotool type --delay 20 '#d04a1a'
# shellcheck disable=SC2046
shows $(new_swatch) "$picked" "New after a hex typed"
# shellcheck disable=SC2086
shows $row_swatch "$picked" "the panel's row after a hex typed in the dialog"
live=$(settle "$first") || fail "the pane does not follow the dialog"

# Cancel: the old colour everywhere again.
xdotool mousemove --window "$dialog" 305 188 click 1
timeout 10 bash -c "while xdotool search --onlyvisible --name '^Color$' >/dev/null; do sleep 0.1; done" ||
  fail "Cancel did not close the dialog"
# shellcheck disable=SC2086
shows $row_swatch "$red" "the panel's row after Cancel"
settle "" "$first" >/dev/null || fail "the pane does not show the old colour after Cancel"

# Again, with OK; then the keyboard is the panel's without a click.
open_dialog
xdotool mousemove --window "$dialog" 270 152 click 1
sleep 0.2
xdotool type --delay 20 '#d04a1a'
# shellcheck disable=SC2046
shows $(new_swatch) "$picked" "New after a hex typed the second time"
xdotool mousemove --window "$dialog" 225 188 click 1
timeout 10 bash -c "while xdotool search --onlyvisible --name '^Color$' >/dev/null; do sleep 0.1; done" ||
  fail "OK did not close the dialog"
# shellcheck disable=SC2086
shows $row_swatch "$picked" "the panel's row after OK"
now=$(settle "" "$live") || fail "the pane does not keep the colour after OK: $now, not $live (first $first)"
[ "$(xdotool getwindowfocus)" = "$window" ] || fail "the keyboard did not go back to the panel"
xdotool key ctrl+z
# shellcheck disable=SC2086
shows $row_swatch "$red" "Ctrl+Z after the dialog's OK"
settle "" "$first" >/dev/null || fail "the pane does not show the undo"
xdotool key ctrl+shift+z
# shellcheck disable=SC2086
shows $row_swatch "$picked" "Ctrl+Shift+Z after the undo"

xdotool mousemove --window "$window" 515 487 click 1
timeout 30 tail --pid="$panel_pid" -f /dev/null || fail "the panel did not close"
wait "$panel_pid" || fail "tintaro-host panel failed"
panel_pid=""
python3 - "$work/scene.json" <<'PY' || fail "the picked colour is not in the scene"
import json, sys
scene = json.load(open(sys.argv[1]))
shader = next(s for s in scene["surfaces"] if s["name"] == "Normal")["shader"]
assert shader["settings"]["keys"][0]["color"][0]["color"] == [208, 74, 26], shader["settings"]["keys"][0]["color"][0]
PY
