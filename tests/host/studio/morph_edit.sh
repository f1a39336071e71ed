# shellcheck shell=bash
# Sourced by the studio's window tests: in the morph scene's panel for
# "dynamic morph" (window $1, captured with $capture into $work), point row
# 1's red becomes 250 and OK is clicked. The controls are found from the
# panel's canvas, whose top row is the first key's point at 100,
# (255, 220, 60): the point rows lie beside it. Needs $here, $capture, $work.
edit_morph_red() {
  local panel=$1 cx cy
  "$capture" "$panel" "$work/panel.png"
  read -r cx cy < <(python3 - "$here" "$work/panel.png" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import png_pixels
for y, row in enumerate(png_pixels.read(sys.argv[2])):
    for x in range(len(row) - 20):
        if all(row[x + i] == (255, 220, 60) for i in range(20)):
            print(x, y)
            sys.exit()
PY
  ) || fail "no canvas in the panel"
  [ -n "${cx:-}" ] || fail "no canvas in the panel"
  xdotool mousemove --window "$panel" $((cx + 155)) $((cy + 79)) click 1
  sleep 0.2
  xdotool type --delay 20 "250"
  xdotool key Tab
  sleep 0.2
  xdotool mousemove --window "$panel" $((cx + 485)) $((cy + 347)) click 1
}
