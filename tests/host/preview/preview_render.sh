#!/bin/sh
# The panel's live preview in scripted sessions (--preview-out): the last
# picture is the render of the scene OK wrote, at the preview's size and
# frame, byte for byte; many quick edits end in the newest state's picture;
# an undone edit leaves the picture of the state before it; the stand-in
# sphere, plane and ramp show the edit; a preset previews on the ramp by
# default; and bad preview options are refused.
# Arguments: tintaro-host, the examples folder, a scratch folder.
set -u
host=$1
examples=$2
out=$3
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
scratch "$out"

# NAME SCENE STEPS [OPTIONS]: the session with OK on surface $surface, its
# pictures in $out/NAME/.
surface=Normal
session() {
  name=$1 scene=$2 steps=$3
  shift 3
  mkdir -p "$out/$name"
  cp "$examples/$scene" "$out/$name.json"
  printf '%b\nok\n' "$steps" >"$out/$name.txt"
  "$host" panel "$out/$name.json" --surface "$surface" --script "$out/$name.txt" \
    --preview-out "$out/$name" "$@" >"$out/$name.log" 2>&1 || fault "$name: $(cat "$out/$name.log")"
  last=$(ls "$out/$name" | sort | tail -1)
  [ -n "$last" ] || fault "$name: no preview picture"
  cp "$out/$name/$last" "$out/$name.last.png" 2>/dev/null
}
rendered() { # NAME [FRAME]: the written scene rendered at the preview's size
  "$host" render "$out/$1.json" --size 320x240 --frames "${2:-0}" -o "$out/$1.render.png" >/dev/null ||
    fault "render of $1"
}

session edit composite_modes.json 'click "Composite Mode" item "Screen"\nclick "Add Key"'
rendered edit
cmp -s "$out/edit.last.png" "$out/edit.render.png" || fault "the last preview is not the render of the written scene"

# A morphing scene at a later frame: the preview renders that frame.
surface="dynamic morph"
session frame morph.json 'click "Add Key"' --frame 12
surface=Normal
rendered frame 12
cmp -s "$out/frame.last.png" "$out/frame.render.png" || fault "the preview at --frame 12 is not the render of frame 12"

# Forty drags given as fast as the script runs: the newest state is drawn last.
steps='click "Add Key"'
i=0
while [ $i -lt 40 ]; do steps="$steps\ndrag \"Spectrum Opacity (%)\" item 1 by -$((i % 7 + 1)) 0"; i=$((i + 1)); done
session merged composite_modes.json "$steps"
rendered merged
cmp -s "$out/merged.last.png" "$out/merged.render.png" || fault "after many quick edits the last preview is not the newest state"

# Undo: the picture of the state before the edit.
session undone composite_modes.json 'click "Composite Mode" item "Screen"\nundo'
cp "$examples/composite_modes.json" "$out/original.json"
rendered original
cmp -s "$out/undone.last.png" "$out/original.render.png" || fault "after undo the preview is not the state before the edit"

# The stand-ins: each its own picture, which the edit changes.
for stand in sphere plane ramp; do
  session $stand composite_modes.json 'click "Composite Mode" item "Multiply"' --preview $stand
  session ${stand}plain composite_modes.json '' --preview $stand
  cmp -s "$out/$stand.last.png" "$out/${stand}plain.last.png" && fault "the $stand preview does not show the edit"
  cmp -s "$out/${stand}plain.last.png" "$out/original.render.png" && fault "the $stand preview is the scene's render"
done
cmp -s "$out/sphereplain.last.png" "$out/planeplain.last.png" && fault "the sphere and the plane look alike"
cmp -s "$out/sphereplain.last.png" "$out/rampplain.last.png" && fault "the sphere and the ramp look alike"

# A preset previews on the ramp unless --preview says otherwise.
printf 'ok\n' >"$out/ok.txt"
for stand in default ramp sphere; do
  mkdir -p "$out/preset-$stand"
  cp "$examples/presets/sunset.tnx" "$out/preset-$stand.tnx"
  given=""
  [ "$stand" = default ] || given="--preview $stand"
  # shellcheck disable=SC2086
  "$host" panel "$out/preset-$stand.tnx" --script "$out/ok.txt" --preview-out "$out/preset-$stand" \
    $given >"$out/preset-$stand.log" 2>&1 || fault "preset $stand: $(cat "$out/preset-$stand.log")"
done
cmp -s "$out/preset-default/preview-0001.png" "$out/preset-ramp/preview-0001.png" ||
  fault "a preset's default preview is not the ramp"
cmp -s "$out/preset-default/preview-0001.png" "$out/preset-sphere/preview-0001.png" &&
  fault "a preset's default preview is still the sphere"

for bad in "--preview cube" "--preview none --preview-out $out" "--frame -3"; do
  cp "$examples/composite_modes.json" "$out/bad.json"
  # shellcheck disable=SC2086
  "$host" panel "$out/bad.json" --surface Normal --script "$out/edit.txt" $bad >"$out/bad.log" 2>&1
  [ $? -eq 2 ] || fault "'$bad' was not refused as a bad argument: $(cat "$out/bad.log")"
done

# A folder that is not there is refused before the panel opens; one that
# cannot be written into is an error at the end, the settings written all the same.
cp "$examples/composite_modes.json" "$out/nofolder.json"
"$host" panel "$out/nofolder.json" --surface Normal --script "$out/edit.txt" \
  --preview-out "$out/missing" >"$out/nofolder.log" 2>&1
[ $? -eq 1 ] || fault "a missing --preview-out folder was not refused: $(cat "$out/nofolder.log")"
cmp -s "$out/nofolder.json" "$examples/composite_modes.json" || fault "the refused session wrote the scene"
if [ "$(id -u)" != 0 ]; then
  mkdir -p "$out/locked"
  chmod a-w "$out/locked"
  cp "$examples/composite_modes.json" "$out/locked.json"
  "$host" panel "$out/locked.json" --surface Normal --script "$out/edit.txt" \
    --preview-out "$out/locked" >"$out/locked.log" 2>&1
  [ $? -eq 1 ] || fault "a picture that could not be written was not an error"
  grep -q -- "--preview-out" "$out/locked.log" || fault "the failed picture was not named"
  cmp -s "$out/locked.json" "$out/edit.json" || fault "the settings were not written after a failed picture"
  chmod u+w "$out/locked"
fi

checks_done "preview: the render of what OK commits"
