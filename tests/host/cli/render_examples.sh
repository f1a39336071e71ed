#!/bin/sh
# Renders every example scene small, and checks that the example preset is
# what from-json makes of its text form. Arguments: tintaro-host, examples
# folder, output folder.
set -eu
host=$1
examples=$2
out=$3
mkdir -p "$out"

"$host" preset from-json "$examples/presets/sunset.json" -o "$out/sunset.tnx"
cmp "$out/sunset.tnx" "$examples/presets/sunset.tnx"
"$host" preset to-json "$examples/presets/sunset.tnx" -o "$out/sunset.json"
"$host" preset from-json "$out/sunset.json" -o "$out/sunset_again.tnx"
cmp "$out/sunset_again.tnx" "$examples/presets/sunset.tnx"
"$host" preset show "$examples/presets/sunset.tnx" >/dev/null

# Each example has its thumbnail, shown in the examples README.
for scene in "$examples"/*.json; do
  name=$(basename "$scene" .json)
  test -s "$examples/thumbnails/$name.png"
  grep -q "(thumbnails/$name.png)" "$examples/README.md"
done

for scene in "$examples"/*.json; do
  name=$(basename "$scene" .json)
  "$host" render "$scene" --size 48x36 --frames 0-1 -o "$out/${name}_%d.png" >/dev/null
  test -s "$out/${name}_0.png"
  test -s "$out/${name}_1.png"
done
echo "examples: all rendered"
