#!/usr/bin/env bash
# tintaro-host panel's window fits the screen: on a 1920x1080 screen the panel
# with its preview pane opens at 1x (at 2x it would be wider than the
# screen), whole and centred; on a 3840x2160 screen at 2x, whole and centred;
# the panel alone (no pane) fits 1920x1080 at 2x. Each is read back from the
# server's pixels: the canvas's top row, where the scale puts it, and the
# pane's picture at the window's right.
# usage: panel_fit.sh TINTARO_HOST SCREEN_PIXEL EXAMPLES SCRATCH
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
cp "$examples/composite_modes.json" "$work/scene.json"

# opens SCREEN PREVIEW W H SCALE: the panel on a SCREEN (WxH) display with
# --preview PREVIEW opens as a W x H window, whole on the screen and centred,
# drawn at SCALE.
opens() {
  start_xvfb 241 290 "$work/xvfb.log" "$1x24" || true
  [ -n "$xvfb_pid" ] || fail "could not start Xvfb on a free display"
  "$host" panel "$work/scene.json" --surface Normal --preview "$2" >"$work/out" 2>"$work/err" &
  panel_pid=$!
  window=$(focus_window '^Tintaro - scene\.json') || fail "no panel window on $1"
  sleep 0.5
  local screen_w=${1%x*} screen_h=${1#*x} x y w h
  eval "$(xdotool getwindowgeometry --shell "$window")"
  x=$X y=$Y w=$WIDTH h=$HEIGHT
  [ "${w}x$h" = "$3x$4" ] || fail "on $1 with --preview $2 the window is ${w}x$h, not $3x$4"
  if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt "$screen_w" ] || [ $((y + h)) -gt "$screen_h" ]; then
    fail "on $1 the window at ($x, $y) size ${w}x$h is partly off the screen"
  fi
  [ "$x,$y" = "$(((screen_w - w) / 2)),$(((screen_h - h) / 2))" ] ||
    fail "on $1 the window at ($x, $y) is not centred"
  # The canvas's top row is the spectrum's point at 100: (255, 40, 40).
  local s=$5 seen
  seen=$("$pixel" "$window" $((46 * s)) $((140 * s)))
  [ "$seen" = "255 40 40" ] || fail "on $1 the canvas is not drawn at ${s}x: $seen"
  if [ "$2" != none ]; then
    # The pane (320x240 at (648, 8) at 1x) shows a render: not the ground.
    local ground
    ground=$("$pixel" "$window" $((644 * s)) $((300 * s)))
    for _ in $(seq 50); do
      seen=$("$pixel" "$window" $((940 * s)) $((200 * s)))
      [ "$seen" != "$ground" ] && break
      sleep 0.1
    done
    [ "$seen" != "$ground" ] || fail "on $1 the preview pane is not inside the window at ${s}x"
  fi
  stop_pids "$panel_pid" "$xvfb_pid"
  panel_pid="" xvfb_pid=""
}

opens 1920x1080 scene 976 504 1
opens 3840x2160 scene 1952 1008 2
opens 1920x1080 none 1280 1008 2
