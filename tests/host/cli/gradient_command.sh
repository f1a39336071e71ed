#!/bin/sh
# tintaro-host gradient as a user meets it: imports into new and existing
# presets and into a scene, exports back, and refusals that write nothing.
# Arguments: tintaro-host, the source tree, a scratch folder.
set -u
host=$1
root=$2
out=$3
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
scratch "$out"

viridis=$root/tests/host/gradient/fixtures/viridis.csv
cat >"$out/sunrise.ggr" <<'GGR'
GIMP Gradient
Name: Sunrise
1
0.000000 0.500000 1.000000 0.000000 0.000000 0.000000 1.000000 1.000000 0.400000 0.000000 1.000000 0 0 1 0
GGR
printf 'GIMP Gradient\nName: x\n1\n0 0.5 0.9 0 0 0 1 1 1 1 1 0 0 0 0\n' >"$out/gap.ggr"
printf 'linear-gradient(to right, #ff0000 0%%, #00ff00 40%%, #0000ff 100%%)\n' >"$out/three.css"

# A new preset from a table; the report names the figures.
"$host" gradient import "$viridis" -o "$out/viridis.tnx" >"$out/report" || fault "import into a new preset"
grep -q "^colour: worst 0.00[0-9]*, mean" "$out/report" || fault "the report gives the worst distance"
grep -q "entries above 0.02" "$out/report" || fault "the report counts entries above 0.02"
grep -q "^dropped: 256 stops fitted to 6 points" "$out/report" || fault "the report says what was dropped"
[ -s "$out/viridis.tnx" ] || fault "no preset written"

# Export and import again: the same points.
"$host" gradient export "$out/viridis.tnx" -o "$out/viridis.ggr" >/dev/null || fault "export"
"$host" gradient import "$out/viridis.ggr" >"$out/again" || fault "import of the export"
grep -q "taken as they are" "$out/again" || fault "an exported gradient's stops are taken as they are"
sed -n '/points:/,/^colour:/p' "$out/report" | grep -v worst >"$out/points1"
sed -n '/points:/,/^colour:/p' "$out/again" | grep -v worst >"$out/points2"
cmp -s "$out/points1" "$out/points2" || fault "export and import give other points"

# An existing preset's other channel, and JSON.
"$host" gradient import "$out/three.css" -o "$out/viridis.tnx" --channel diffuse --json >"$out/json" ||
  fault "import into an existing preset's channel"
grep -q '"stopsAsGiven": true' "$out/json" || fault "the JSON says the stops were taken as they are"
grep -q '"worst":' "$out/json" || fault "the JSON gives the worst distance"
"$host" gradient export "$out/viridis.tnx" -o "$out/color.css" >/dev/null &&
  "$host" gradient export "$out/viridis.tnx" --channel diffuse -o "$out/diffuse.css" >/dev/null ||
  fault "export of two channels"
grep -q "#440154\|#45" "$out/color.css" || fault "the colour channel was changed by a diffuse import"
grep -q "#00ff00 40%" "$out/diffuse.css" || fault "the diffuse channel does not hold the CSS stops"

# Foreground endpoints, opacity into the alpha spectrum.
"$host" gradient import "$out/sunrise.ggr" --foreground "#102030" -o "$out/sunrise.tnx" >"$out/sun" ||
  fault "import with a foreground colour"
grep -q "  0  #102030" "$out/sun" || fault "the foreground endpoint takes --foreground"

# A scene, written back in the settings form it came in.
cp "$root/examples/edge_falloff.json" "$out/scene.json"
"$host" gradient import "$out/three.css" --scene "$out/scene.json" --surface "threshold 0.5, edge 0%" \
  >/dev/null || fault "import into a scene"
"$host" gradient export "$out/scene.json" --surface "threshold 0.5, edge 0%" -o "$out/scene.css" \
  >/dev/null || fault "export from a scene"
grep -q "#ff0000 0%, #00ff00 40%, #0000ff 100%" "$out/scene.css" || fault "the scene does not hold the import"
"$host" render "$out/scene.json" --size 16x12 -o "$out/scene.png" >/dev/null 2>&1 || fault "the scene no longer renders"

# A scene whose shader names a preset: the preset takes the import, the scene stays.
mkdir -p "$out/linked/presets"
cp "$root/examples/preset_scene.json" "$out/linked/scene.json"
cp "$root/examples/presets/sunset.tnx" "$out/linked/presets/"
cp "$out/linked/scene.json" "$out/linked/scene.before"
"$host" gradient import "$out/three.css" --scene "$out/linked/scene.json" --surface sunset >"$out/linked/report" ||
  fault "import into a scene's preset"
grep -q "^wrote .*presets/sunset.tnx" "$out/linked/report" || fault "the preset a scene names is written"
cmp -s "$out/linked/scene.json" "$out/linked/scene.before" || fault "the scene naming a preset was rewritten"
"$host" gradient export "$out/linked/presets/sunset.tnx" -o "$out/linked/out.txt" --format css >/dev/null ||
  fault "export with --format"
grep -q "^linear-gradient(to right, #ff0000 0%" "$out/linked/out.txt" || fault "--format css is not CSS"

# A picture of the source above the fit, 256 entries wide.
"$host" gradient import "$out/three.css" --compare "$out/compare.png" >/dev/null || fault "--compare"
[ "$(od -An -tx1 -j16 -N8 "$out/compare.png" | tr -d ' \n')" = "0000010000000028" ] ||
  fault "--compare does not write a 256 x 40 PNG"

# Refusals write nothing: an above-bound fit, a broken file, a missing key.
cp "$out/viridis.tnx" "$out/before.tnx"
"$host" gradient import "$viridis" -o "$out/viridis.tnx" --points 2 --exact 0.01 >/dev/null 2>&1
[ $? -eq 1 ] || fault "--exact above the bound exits 1"
cmp -s "$out/viridis.tnx" "$out/before.tnx" || fault "--exact above the bound wrote the preset"
"$host" gradient import "$out/gap.ggr" -o "$out/gap.tnx" >/dev/null 2>"$out/err"
[ $? -eq 2 ] || fault "a broken file exits 2"
[ -e "$out/gap.tnx" ] && fault "a broken file wrote a preset"
grep -q "gap.ggr: line 4, column 1: segments do not span 0..1" "$out/err" || fault "the error names file, line and column"
"$host" gradient import "$viridis" -o "$out/viridis.tnx" --key 3 >/dev/null 2>&1
[ $? -eq 2 ] || fault "a key the preset lacks exits 2"
cmp -s "$out/viridis.tnx" "$out/before.tnx" || fault "a refused key wrote the preset"
"$host" gradient import "$viridis" --points 7 >/dev/null 2>&1
[ $? -eq 2 ] || fault "--points 7 is refused"
"$host" gradient --help | grep -q "usage: tintaro-host gradient import" || fault "help"

# A CSS length position needs the line's length, which --length gives.
printf 'linear-gradient(red 20px, blue 80px)\n' >"$out/lengths.css"
"$host" gradient import "$out/lengths.css" >/dev/null 2>"$out/err"
[ $? -eq 2 ] || fault "a length position without --length exits 2"
grep -q "lengths.css: line 1, column 21: .*--length L" "$out/err" || fault "the refusal says to give --length"
"$host" gradient import "$out/lengths.css" --length 100 >"$out/report" || fault "import with --length"
grep -q "^ *20  #ff0000" "$out/report" && grep -q "^ *80  #0000ff" "$out/report" ||
  fault "--length places 20px and 80px at 20 and 80"
"$host" gradient import "$out/lengths.css" --length 0 >/dev/null 2>&1
[ $? -eq 2 ] || fault "--length 0 is refused"

# The shipped maps are presets the host reads, each listed in the maps' README.
for map in "$root"/examples/presets/maps/*.tnx; do
  "$host" preset show "$map" >/dev/null 2>&1 || fault "$map does not read"
  grep -q "^| \[$(basename "$map" .tnx)\]" "$root/examples/presets/maps/README.md" ||
    fault "$map is not in the maps' README"
done

checks_done "gradient command: all checks passed"
