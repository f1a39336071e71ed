#!/usr/bin/env bash
# A toolkit panel in a real SDL2 window under a private Xvfb, driven with
# xdotool and checked by its pixels and by what the program reports.
# usage: window_test.sh WINDOW_PROBE SCREEN_PIXEL
set -euo pipefail
probe=$1
pixel=$2

if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed (scripts/setup.sh installs it)"
  exit 77
fi
command -v xdotool >/dev/null || { echo "FAIL: xdotool is not installed"; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
probe_pid=""
cleanup() {
  [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null && wait "$probe_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- probe output:"; cat "$work/out" 2>/dev/null || true
  echo "--- probe errors:"; cat "$work/err" 2>/dev/null || true
  exit 1
}

# A display nobody uses; Xvfb refuses a taken one, so try the next.
. "$(dirname "$0")/../../support/xvfb.sh"
start_xvfb 91 140 "$work/xvfb.log" || true
[ -n "$xvfb_pid" ] || fail "could not start Xvfb on a free display"

"$probe" >"$work/out" 2>"$work/err" &
probe_pid=$!

window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Window Probe$' | head -1) ||
  fail "the window did not appear"
xdotool windowfocus --sync "$window"

at() { awk -v n="$1" '$1 == "at" && $2 == n { print $3, $4 }' "$work/out"; }
click() { xdotool mousemove --window "$window" $(at "$1") click 1; sleep 0.2; }
colour_at() { "$pixel" "$window" $(at "$1"); }

sleep 0.3
[ "$(colour_at swatch)" = "0 0 255" ] || fail "the swatch is not blue at first: $(colour_at swatch)"

click toggle
[ "$(colour_at swatch)" = "255 0 0" ] || fail "the swatch did not turn red: $(colour_at swatch)"

# Type a number into the float field; Enter stores it.
click threshold
xdotool type --delay 30 "0.75"
xdotool key Return
sleep 0.2

# Drag the level field right by 15 pixels (10 -> 25), then type 42 and Tab away.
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

timeout 10 tail --pid="$probe_pid" -f /dev/null || fail "the window did not close"
wait "$probe_pid" || fail "the probe failed"
probe_pid=""

expect() { grep -qx "$1" "$work/out" || fail "expected '$1'"; }
expect "event toggle 77"
expect "event threshold 79"
expect "value toggle 1"
expect "value level 42"
expect "value threshold 0.75"
expect "result 1"
grep -q '^error' "$work/out" && fail "the toolkit reported an error"
echo "PASS: window driven by xdotool"
