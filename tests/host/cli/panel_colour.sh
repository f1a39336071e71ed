#!/bin/sh
# Colour editing by eye on the shader's own panel, through scripted
# sessions: the Color dialog of a point row's colour fields, #rrggbb typed
# into them, and the wheel on a point's position. The shader hears only
# ordinary edits of its controls.
# Arguments: tintaro-host, the examples folder, a scratch folder.
set -u
host=$1
examples=$2
out=$3
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
scratch "$out"

# run NAME STEPS: a session on a fresh copy of the scene's surface Normal.
run() {
  cp "$examples/composite_modes.json" "$out/$1.json"
  printf "$2" >"$out/$1.txt"
  "$host" panel "$out/$1.json" --surface Normal --script "$out/$1.txt" >"$out/$1.log" 2>&1 ||
    fault "$1: $(cat "$out/$1.log")"
}

# check NAME KIND EXPECTED: of the Color spectrum's points as written, those
# that changed (their colours, or their positions when KIND is positions).
check() {
  python3 - "$examples/composite_modes.json" "$out/$1.json" "$2" "$3" <<'PY' || fault "$1"
import json, sys
def points(path):
    scene = json.load(open(path))
    shader = next(s for s in scene["surfaces"] if s["name"] == "Normal")["shader"]
    return shader["settings"]["keys"][0]["color"]
before, after, kind, expected = points(sys.argv[1]), points(sys.argv[2]), sys.argv[3], sys.argv[4]
field = "position" if kind == "positions" else "color"
changed = [(b[field], a[field]) for b, a in zip(before, after) if b != a]
if expected == "none":
    assert not changed, changed
else:
    assert len(changed) == 1, changed
    assert str(changed[0][1]) == expected or expected.startswith("+") and \
        changed[0][1] - changed[0][0] == int(expected[1:]), (changed, expected)
PY
}

run dialog 'doubleclick row 0 colour item 0\nclick Hex\ntype #336699\nkey enter\nok\nok\n'
check dialog colours "[51, 102, 153]"
run field 'doubleclick row 1 colour item 1\nclick 10 10\nclick Value item 0\ntype 255\nkey enter\nok\nok\n'
check field colours "[255, 0, 0]"
run hsv 'click "Color Mode" item 1\ndoubleclick row 0 hsv item 2\nclick Hex\ntype #ff0000\nkey enter\nok\nok\n'
check hsv colours "[255, 0, 0]"
run typed 'click row 1 colour item 0\ntype #00ff00\nkey enter\nok\n'
check typed colours "[0, 255, 0]"
run cancel 'doubleclick row 0 colour item 0\nclick Hex\ntype #336699\nkey enter\ncancel\nok\n'
check cancel colours none
run malformed 'click row 1 colour item 0\ntype #00ff0\nkey enter\nok\n'
check malformed colours none
run wheel 'wheel row 2 position 1 shift\nok\n'
check wheel positions "+10"
run arrows 'click row 2 position item 0\nkey up\nkey up\nkey enter\nok\n'
check arrows positions "+2"

checks_done "PASS: colour editing through the shader's panel"
