#!/bin/sh
# The Color dialog's eyedropper in whole scripted sessions with a preview:
# the Eyedropper wakes when the preview's picture comes, a click on the
# dialog's picture picks its colour, and the preview's copy of the session
# (which has no picture to pick from) ends on the same colour: the last
# preview picture is the one of the same colour typed as hex, and no note
# says the copies disagree. Undo after the pick, then redo, end there too.
# Arguments: tintaro-host, the examples folder, a scratch folder.
set -u
host=$1
examples=$2
out=$3
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
scratch "$out"

# session NAME STEPS: the steps on a fresh copy of the scene's surface
# Normal, with the sphere preview's pictures in $out/NAME/.
session() {
  mkdir -p "$out/$1"
  cp "$examples/composite_modes.json" "$out/$1/scene.json"
  printf "%b" "$2" >"$out/$1/steps.txt"
  "$host" panel "$out/$1/scene.json" --surface Normal --script "$out/$1/steps.txt" \
    --preview sphere --preview-out "$out/$1" >"$out/$1/log" 2>&1 || fault "$1: $(cat "$out/$1/log")"
  ! grep -q "other settings" "$out/$1/log" || fault "$1: the preview's copy disagrees: $(cat "$out/$1/log")"
}
# first_colour NAME: the first point's colour of key 0 as written, as #rrggbb.
first_colour() {
  python3 - "$out/$1/scene.json" <<'PY'
import json, sys
scene = json.load(open(sys.argv[1]))
shader = next(s for s in scene["surfaces"] if s["name"] == "Normal")["shader"]
print("#%02x%02x%02x" % tuple(shader["settings"]["keys"][0]["color"][0]["color"]))
PY
}
# last_picture NAME: the last whole preview picture of the session.
last_picture() {
  for picture in "$out/$1"/preview-*.png; do :; done
  echo "$picture"
}

pick='doubleclick row 0 colour item 0\nclick Eyedropper\nclick Preview\nok\n'
session picked "${pick}ok\n"
colour=$(first_colour picked)
[ "$colour" != "#ff2828" ] || fault "the eyedropper picked nothing"
session typed "doubleclick row 0 colour item 0\nclick Hex\ntype $colour\nkey enter\nok\nok\n"
[ "$(first_colour typed)" = "$colour" ] || fault "typed: $(first_colour typed), not $colour"
cmp -s "$(last_picture picked)" "$(last_picture typed)" ||
  fault "the preview after the pick is not the one of $colour"
session undone "${pick}undo\nredo\nok\n"
[ "$(first_colour undone)" = "$colour" ] || fault "undo and redo: $(first_colour undone), not $colour"
cmp -s "$(last_picture undone)" "$(last_picture typed)" ||
  fault "the preview after undo and redo is not the one of $colour"
checks_done "PASS: the eyedropper through whole previewed sessions"
