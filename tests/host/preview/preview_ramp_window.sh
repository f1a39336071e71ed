#!/usr/bin/env bash
# A preset's panel in a real SDL2 window under a private Xvfb: with no
# --preview its pane shows the ramp, so a new shader's Color spectrum reads
# blue at the tile's left end and red at its right, with the sphere beside
# it; Escape cancels and leaves the preset as it was.
# usage: preview_ramp_window.sh TINTARO_HOST SCREEN_PIXEL SCRATCH
set -euo pipefail
host=$1
pixel=$2
work=$3

support=$(dirname "$0")/../../support
# shellcheck disable=SC1091 # the libraries are checked on their own
. "$support/testlib.sh" && . "$support/xvfb.sh"
need_window_tools
scratch "$work"
xvfb_pid=""
panel_pid=""
trap 'stop_pids "$panel_pid" "$xvfb_pid"' EXIT

xvfb_or_fail 641 690

echo '{}' >"$work/new.json"
"$host" preset from-json "$work/new.json" -o "$work/new.tnx" >/dev/null ||
  fail "cannot make the preset"
cp "$work/new.tnx" "$work/before.tnx"
"$host" panel "$work/new.tnx" --scale 1 >"$work/out" 2>"$work/err" &
panel_pid=$!
window=$(focus_window '^Tintaro - new\.tnx') || fail "no panel window"

# The pane is 320x240 at (648, 8); the tile's middle row is at y 128.
left="680 128"
right="825 128"
sphere="888 128"
# "R G B" -> whether blue (or red) leads by far.
bluish() { read -r r g b <<<"$1" && [ "$b" -gt $((r + 60)) ]; }
reddish() { read -r r g b <<<"$1" && [ "$r" -gt $((b + 60)) ]; }
shown() { bluish "$("$pixel" "$window" $left)" && reddish "$("$pixel" "$window" $right)"; }
wait_until 30 shown ||
  fail "the pane shows no ramp from blue to red: $("$pixel" "$window" $left) / $("$pixel" "$window" $right)"
read -r r g b <<<"$("$pixel" "$window" $sphere)"
[ $((r + g + b)) -gt 60 ] || fail "no sphere beside the tile: $r $g $b"

xdotool key Escape
timeout 10 tail --pid="$panel_pid" -f /dev/null || fail "Escape did not close the panel"
wait "$panel_pid" || true
panel_pid=""
cmp -s "$work/new.tnx" "$work/before.tnx" || fail "Cancel wrote the preset"
echo "PASS: a preset's preview shows its whole spectrum"
