#!/usr/bin/env bash
# Toolkit panels in real SDL2 windows under a private Xvfb, driven with
# xdotool and checked by their pixels and by what the program reports.
# usage: window_test.sh WINDOW_PROBE SCREEN_PIXEL
set -euo pipefail
probe=$1
pixel=$2

support=$(dirname "$0")/../../support
# shellcheck disable=SC1091 # the libraries are checked on their own
. "$support/testlib.sh" && . "$support/xvfb.sh"
need_window_tools
work=$(mktemp -d)
xvfb_pid=""
probe_pid=""
trap 'stop_pids "$probe_pid" "$xvfb_pid"; rm -rf "$work"' EXIT

# A display with no server behind it: SDL falls back to windows nobody
# sees, so the probe must refuse at once instead of waiting for ever.
absent=4711
while [ -e "/tmp/.X11-unix/X$absent" ]; do absent=$((absent + 1)); done
status=0
DISPLAY=":$absent" timeout 30 env -u WAYLAND_DISPLAY "$probe" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 2 ] || fail "no X server on :$absent: exit $status"
grep -q "cannot reach the display \":$absent\"" "$work/err" || fail "no X server: no reason given"

# A display nobody uses; Xvfb refuses a taken one, so try the next.
xvfb_or_fail 91 140

# start_probe TITLE [ARGS]: runs the probe, waits for its window and its
# layout, and gives the window the keyboard (there is no window manager).
start_probe() {
  local title=$1
  shift
  : >"$work/out"
  "$probe" "$@" >"$work/out" 2>"$work/err" &
  probe_pid=$!
  window=$(focus_window "^$title\$") ||
    fail "the window '$title' did not appear"
  wait_until 5 grep -q '^at ' "$work/out" || true
  sleep 0.3
}
finish_probe() {
  timeout 10 tail --pid="$probe_pid" -f /dev/null || fail "the window did not close"
  wait "$probe_pid" || fail "the probe failed"
  probe_pid=""
  if grep -q '^error' "$work/out"; then fail "the toolkit reported an error"; fi
}

at() { awk -v n="$1" '$1 == "at" && $2 == n { print $3, $4 }' "$work/out"; }
click() { xdotool mousemove --window "$window" $(at "$1") click 1; sleep 0.2; }
colour_at() { "$pixel" "$window" $(at "$1"); }
expect() { grep -qx -- "$1" "$work/out" || fail "expected '$1'"; }

# --- a panel of a few controls ---------------------------------------------
start_probe "Window Probe"
[ "$(colour_at swatch)" = "0 0 255" ] || fail "the swatch is not blue at first: $(colour_at swatch)"
size() { xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'; }
single=$(size)

click toggle
[ "$(colour_at swatch)" = "255 0 0" ] || fail "the swatch did not turn red: $(colour_at swatch)"

# Type a number into the float field; Enter stores it.
click threshold
xdotool type --delay 30 "0.75"
xdotool key Return
sleep 0.2

# Drag the level field right by 15 pixels, then type 42 and Tab away.
read -r lx ly <<<"$(at level)"
xdotool mousemove --window "$window" "$lx" "$ly" mousedown 1
for step in 5 10 15; do
  xdotool mousemove --window "$window" $((lx + step)) "$ly"; sleep 0.05
done
xdotool mouseup 1
sleep 0.2
grep -q '^event level 78$' "$work/out" || fail "dragging the level sent no event"
click level
xdotool type --delay 30 "42"
xdotool key Tab
sleep 0.1
# Tab moved on to the float field: Escape drops that edit, then Enter is OK.
xdotool key Escape
xdotool key Return

finish_probe
expect "event toggle 77"
expect "event threshold 79"
expect "value toggle 1"
expect "value level 42"
expect "value threshold 0.75"
expect "result 1"

# --- 2x, and resized -----------------------------------------------------------
# At 2x the window is twice as large and takes clicks in its own pixels; made
# smaller it draws the panel at 1x again. The toolkit's own choice on this
# screen, which holds the small panel twice, is 2x too.
scaled() { read -r x y <<<"$(at "$1")"; echo $((2 * x)) $((2 * y)); }
for mode in scale2 autoscale; do
  start_probe "Window Probe" "$mode"
  [ "$(size)" = "$((2 * ${single%x*}))x$((2 * ${single#*x}))" ] ||
    fail "$mode: the window is $(size), not twice $single"
  [ "$("$pixel" "$window" $(scaled swatch))" = "0 0 255" ] || fail "$mode: no swatch at 2x"
  xdotool mousemove --window "$window" $(scaled toggle) click 1
  sleep 0.3
  [ "$("$pixel" "$window" $(scaled swatch))" = "255 0 0" ] || fail "$mode: a click at 2x missed"
  xdotool windowsize --sync "$window" "${single%x*}" "${single#*x}"
  sleep 0.5
  [ "$(colour_at swatch)" = "255 0 0" ] || fail "$mode: made small, not drawn at 1x: $(colour_at swatch)"
  xdotool key Return
  finish_probe
  expect "value toggle 1"
  expect "result 1"
done

# --- editing by eye: the wheel on a slider, the colour dialog ------------------
# The meter shows twice the level: a notch up is one unit, with Shift ten.
start_probe "Window Probe" colour
[ "$(colour_at meter)" = "20 20 20" ] || fail "the meter does not show level 10: $(colour_at meter)"
xdotool mousemove --window "$window" $(at level) click 4
sleep 0.3
[ "$(colour_at meter)" = "22 22 22" ] || fail "a notch up did not step the level to 11: $(colour_at meter)"
xdotool keydown shift click 4 keyup shift
sleep 0.3
[ "$(colour_at meter)" = "42 42 42" ] || fail "Shift and a notch did not step by 10: $(colour_at meter)"
# A double click on the colour opens the dialog, both swatches its colour.
panel_window=$window
xdotool mousemove --window "$window" $(at colour) click --repeat 2 --delay 80 1
window=$(focus_window "^Color\$") ||
  fail "the colour dialog did not open"
wait_until 5 grep -q '^at hue ' "$work/out" || true
sleep 0.3
[ "$(colour_at old)" = "255 128 0" ] || fail "the old colour is not shown: $(colour_at old)"
[ "$(colour_at new)" = "255 128 0" ] || fail "the new colour is not shown: $(colour_at new)"
# The field's top left is full red at the colour's value (255).
click hue
[ "$(colour_at new)" = "255 0 0" ] || fail "picking in the field did not show red: $(colour_at new)"
[ "$(colour_at old)" = "255 128 0" ] || fail "the old colour changed: $(colour_at old)"
click dialog-ok
timeout 10 sh -c "while xdotool search --onlyvisible --name '^Color\$' >/dev/null; do sleep 0.1; done" ||
  fail "the colour dialog did not close"
window=$panel_window
xdotool windowfocus --sync "$window"
xdotool key Return
finish_probe
expect "value colour 255 0 0"
expect "value level 21"
expect "result 1"
[ "$(grep -c '^event colour 81$' "$work/out")" -eq 1 ] || fail "OK in the dialog did not tell the module once"

# --- the envelope editor, titled with the descriptor's title -----------------
# A double click on the graph adds a key; OK keeps it, Escape (Cancel) and
# Remove leave the envelope as it was.
for closing in OK Escape Remove; do
  start_probe "Envelope: Edge Opacity" envelope
  xdotool mousemove --window "$window" $(at curve) click --repeat 2 --delay 80 1
  sleep 0.2
  case $closing in
    OK) click OK; finish_probe; expect "keys 3"; expect "result 1" ;;
    Escape) xdotool key Escape; finish_probe; expect "keys 2"; expect "result 0" ;;
    Remove) click Remove; finish_probe; expect "keys 2"; expect "result -1" ;;
  esac
done
echo "PASS: windows driven by xdotool"
