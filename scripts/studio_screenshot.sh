#!/usr/bin/env bash
# Makes docs/studio.png: the studio on examples/morph.json with the left
# sphere's surface picked and its panel open beside the studio, on a private
# Xvfb, captured from the screen. Builds what it needs in the dev tree.
# usage: scripts/studio_screenshot.sh [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/studio.png}
cmake --build --preset dev --target tintaro-host screen_capture screen_pixel >/dev/null
host=build/dev/tintaro-host
capture=build/dev/tests/host/studio/screen_capture
pixel=build/dev/tests/host/toolkit/screen_pixel
command -v Xvfb >/dev/null && command -v xdotool >/dev/null ||
  { echo "studio_screenshot.sh: needs Xvfb and xdotool (scripts/setup.sh)" >&2; exit 1; }

# shellcheck source=tests/support/xvfb.sh
. tests/support/xvfb.sh
work=$(mktemp -d)
xvfb_pid=""
studio_pid=""
cleanup() {
  stop_pids "$studio_pid" "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
# Wide enough for the studio and its panel side by side.
start_xvfb 300 340 "$work/xvfb.log" 2200x900x24 ||
  { echo "studio_screenshot.sh: no free display for Xvfb" >&2; exit 1; }

cp examples/morph.json "$work/morph.json"
"$host" studio "$work/morph.json" >"$work/out" 2>&1 &
studio_pid=$!
studio=$(timeout 10 xdotool search --sync --onlyvisible --name '^Tintaro Studio' | head -1)
xdotool windowmove --sync "$studio" 0 0 || true
# Frame 0 rendered: the left sphere's centre (picture at 8, 8) is lit.
for _ in $(seq 300); do
  [ "$("$pixel" "$studio" 150 188)" != "0 0 0" ] && break
  sleep 0.1
done
xdotool mousemove --window "$studio" 150 188 click 1
sleep 0.3
xdotool key Return
panel=$(timeout 10 xdotool search --sync --onlyvisible --name '^Tintaro - ' | head -1)
read -r width height < <(xdotool getwindowgeometry --shell "$studio" | awk -F= '/WIDTH|HEIGHT/ {print $2}' | paste -sd' ')
xdotool windowmove --sync "$panel" $((width + 12)) 0 || true
sleep 1
eval "$(xdotool getwindowgeometry --shell "$panel" | sed 's/^/PANEL_/')"
right=$((PANEL_X + PANEL_WIDTH))
bottom=$((PANEL_Y + PANEL_HEIGHT > height ? PANEL_Y + PANEL_HEIGHT : height))
"$capture" root "$out" 0 0 "$right" "$bottom"
xdotool windowfocus --sync "$panel"
xdotool key Escape
sleep 0.5
xdotool windowfocus --sync "$studio" 2>/dev/null || true
kill "$studio_pid" 2>/dev/null || true
wait "$studio_pid" 2>/dev/null || true
studio_pid=""
echo "wrote $out"
