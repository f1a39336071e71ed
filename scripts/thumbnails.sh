#!/usr/bin/env bash
# Renders the small pictures examples/README.md shows: one per example scene
# (an animation at its middle frame) and the built-in demo, 200x150 with 3x3
# samples per pixel. Uses the release build, else the dev build.
set -euo pipefail
cd "$(dirname "$0")/.."

host=build/release/tintaro-host
[ -x "$host" ] || host=build/dev/tintaro-host
if [ ! -x "$host" ]; then
  echo "thumbnails: build first (cmake --preset release && cmake --build --preset release)" >&2
  exit 1
fi

out=examples/thumbnails
mkdir -p "$out"
frame_of() {
  case "$1" in
    morph | envelopes) echo 24 ;;
    *) echo 0 ;;
  esac
}
"$host" render --size 200x150 --samples 3 -o "$out/demo.png"
for scene in examples/*.json; do
  name=$(basename "$scene" .json)
  "$host" render "$scene" --size 200x150 --samples 3 --frames "$(frame_of "$name")" -o "$out/$name.png"
done
