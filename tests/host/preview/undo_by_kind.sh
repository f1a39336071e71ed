#!/bin/sh
# Undo and redo in scripted panel sessions, one kind of edit at a time: a
# session with the edit and then undo writes the same scene as the session
# without the edit; redo after undo writes the same as the edit alone; and
# the edit itself changes what is written. A previous edit comes first, so
# that undo has something to keep.
# Arguments: tintaro-host, the examples folder, a scratch folder.
set -u
host=$1
examples=$2
out=$3
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
scratch "$out"

before='click "Add Key"'
# NAME|steps (\n between steps)
cat >"$out/kinds" <<EOF2
popup|click "Composite Mode" item "Screen"
typed field|click "Spectrum Opacity (%)" item 0\ntype 60\nkey enter
typed field left by a click|click "Spectrum Opacity (%)" item 0\ntype 35\nclick "Invert"
slider drag|drag "Spectrum Opacity (%)" item 1 by -40 0
slider shift-drag|drag "Spectrum Opacity (%)" item 1 by -40 0 shift
wheel|wheel "Spectrum Opacity (%)" item 1 -1 shift
colour dialog|doubleclick row 0 colour item 0\nclick Hex\ntype #336699\nkey enter\nok
hex in a triple|click row 0 colour item 0\ntype #336699\nkey enter
toggle|click "Dynamic Morph"
point row|click row 0 position item 0\ntype 80\nkey enter
key bar add|click "Add Key"
key bar delete|click "Del Key"
load|click "Load"\nclick "Path" item 0\ntype $examples/presets/sunset.tnx\nkey enter\nok
envelope editor|click "E" 0\nclick "Value" item 0\ntype 40\nkey tab\nok
EOF2

session() { # NAME STEPS...: runs them then OK; the written scene is $out/NAME.json
  name=$1
  shift
  cp "$examples/composite_modes.json" "$out/$name.json"
  : >"$out/$name.txt"
  for step in "$@"; do printf '%b\n' "$step" >>"$out/$name.txt"; done
  echo ok >>"$out/$name.txt"
  "$host" panel "$out/$name.json" --surface Normal --script "$out/$name.txt" >"$out/$name.log" 2>&1 ||
    fault "$name: $(cat "$out/$name.log")"
}

session without "$before"
n=0
while IFS='|' read -r kind steps; do
  n=$((n + 1))
  session "edit$n" "$before" "$steps"
  session "undo$n" "$before" "$steps" undo
  session "redo$n" "$before" "$steps" undo redo
  cmp -s "$out/edit$n.json" "$out/without.json" && fault "$kind: the edit changed nothing"
  cmp -s "$out/undo$n.json" "$out/without.json" || fault "$kind: undo did not give the session without the edit"
  cmp -s "$out/redo$n.json" "$out/edit$n.json" || fault "$kind: redo did not give the edit back"
done <"$out/kinds"

# Inside a dialog, undo takes back the dialog's last edit and leaves it open.
session inside "$before" 'click "E" 0\nclick "Value" item 0\ntype 40\nkey tab\nclick "Value" item 0\ntype 70\nkey tab\nundo\nok'
session once "$before" 'click "E" 0\nclick "Value" item 0\ntype 40\nkey tab\nok'
cmp -s "$out/inside.json" "$out/once.json" || fault "undo inside the envelope editor did not take back its last edit alone"

# Undo with nothing to undo does nothing; an edit after undo drops the redo.
session nothing undo redo
cp "$examples/composite_modes.json" "$out/plain.json"
printf 'ok\n' >"$out/plain.txt"
"$host" panel "$out/plain.json" --surface Normal --script "$out/plain.txt" >/dev/null 2>&1
cmp -s "$out/nothing.json" "$out/plain.json" || fault "undo and redo with no edit changed the settings"
session dropped "$before" 'click "Dynamic Morph"' undo 'click "Composite Mode" item "Screen"' redo
session expected "$before" 'click "Composite Mode" item "Screen"'
cmp -s "$out/dropped.json" "$out/expected.json" || fault "redo after a new edit brought back an edit undone before it"

checks_done "undo and redo: every kind of edit"
