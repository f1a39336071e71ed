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
grep -q '"worst":' "$out/json" || fault "the JSON gives the worst distance"
"$host" gradient export "$out/viridis.tnx" -o "$out/color.css" >/dev/null &&
  "$host" gradient export "$out/viridis.tnx" --channel diffuse -o "$out/diffuse.css" >/dev/null ||
  fault "export of two channels"
grep -q "#440154\|#45" "$out/color.css" || fault "the colour channel was changed by a diffuse import"
grep -q "#ff0000 0%" "$out/diffuse.css" && fault "the diffuse channel took the red byte, not the luminance"
grep -q '"valueFrom": "luminance"' "$out/json" || fault "the JSON says a value channel took the luminance"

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

# An SVG's geometry: the report says how the gradient was read, after the line that
# says how its stops were taken.
printf '<svg><linearGradient id="g" x1="0.25" x2="0.75" spreadMethod="reflect"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/></linearGradient></svg>\n' >"$out/reflect.svg"
"$host" gradient import "$out/reflect.svg" >"$out/reflect" || fault "import of a reflected SVG gradient"
sed -n 2p "$out/reflect" | grep -qx "read as: drawn across the box, reflect spread" ||
  fault "the report says the SVG was drawn across the box with a reflect spread"
"$host" gradient import "$out/reflect.svg" --json | grep -q '"readAs": "drawn across the box, reflect spread"' ||
  fault "the JSON says how the SVG was read"
# The object's id is the file's bytes, not always UTF-8: the JSON stays valid.
printf '<svg><linearGradient id="g" gradientUnits="userSpaceOnUse" x1="0" x2="10"><stop offset="0"/><stop offset="1" stop-color="red"/></linearGradient><rect id="\377" width="10" height="1" fill="url(#g)"/></svg>\n' >"$out/id.svg"
"$host" gradient import "$out/id.svg" --json >"$out/id.json" || fault "import of an SVG whose rect has a non-UTF-8 id"
python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["readAs"])' "$out/id.json" 2>/dev/null |
  grep -qF "drawn across the box of rect '\xff', pad spread" || fault "the JSON's readAs is valid UTF-8 with the id escaped"

# A picture of the source above the fit, 256 entries wide.
"$host" gradient import "$out/three.css" --compare "$out/compare.png" >/dev/null || fault "--compare"
[ "$(od -An -tx1 -j16 -N8 "$out/compare.png" | tr -d ' \n')" = "000003000000007a" ] ||
  fault "--compare does not write a 768 x 122 PNG"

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

# The fit as the artist steers and reads it: a kept point, a weighted range,
# the lost bands, and alpha weighing what is seen.
"$host" gradient import "$root/tests/host/gradient/fixtures/ember_lookdev.ggr" --keep 25,50 \
  --weight 0-30:2 >"$out/ember" || fault "--keep and --weight"
grep -q "^   25  #" "$out/ember" && grep -q "^   50  #" "$out/ember" || fault "--keep keeps points at 25 and 50"
grep -q "^colour lost: .* %, worst 0\.[0-9]*\|^colour lost: .*(entries [0-9]*\.\.[0-9]*), worst" "$out/ember" ||
  fault "the report lists the bands the fit lost"
printf 'linear-gradient(to right, #ff0000ff, #ff000000 50%%, #00ff0000)\n' >"$out/fade.css"
"$host" gradient import "$out/fade.css" >"$out/fade" || fault "a fade to transparent"
grep -q "^colour: worst 0.0000" "$out/fade" || fault "transparent entries count in the colour's error"
grep -q "weigh each entry by its alpha" "$out/fade" || fault "the report says alpha weighs the error"
"$host" gradient import "$out/three.css" --channel specular --component g >"$out/value" ||
  fault "--component"
grep -q "^value points, from green:" "$out/value" || fault "a value channel's report names its component"
"$host" gradient import "$out/three.css" --channel specular >"$out/value" || fault "a value channel"
grep -q "^value points, from luminance:" "$out/value" || fault "a value channel takes the luminance"
for bad in "--keep 101" "--keep 1,,2" "--keep 1,2,3,4,5,6,7" "--weight 50-20:1" "--weight 0-10:-1" \
  "--weight 0-10" "--component g" "--entries 1"; do
  # shellcheck disable=SC2086 # the options are split on purpose
  "$host" gradient import "$out/three.css" $bad >/dev/null 2>&1
  [ $? -eq 2 ] || fault "$bad is refused"
done

# --exact takes a plain decimal only and compares within 1e-9.
for bad in " 0.1" "0x1p-3" "1e-400" "-0" "inf" "nan" "1e3" "."; do
  "$host" gradient import "$out/three.css" --exact "$bad" >/dev/null 2>&1
  [ $? -eq 2 ] || fault "--exact '$bad' is refused"
done
printf 'linear-gradient(to right, #000000, #ffffff)\n' >"$out/grey.css"
"$host" gradient import "$out/grey.css" --exact 0 >/dev/null || fault "an exact import passes --exact 0"

# --reading writes the source as read; outputs are checked before any work,
# and an import --exact refuses writes no picture or reading either.
"$host" gradient import "$out/three.css" --reading "$out/reading.csv" >/dev/null || fault "--reading"
[ "$(wc -l <"$out/reading.csv")" -eq 257 ] || fault "--reading writes a header and 256 entries"
sed -n 2p "$out/reading.csv" | grep -q "^0,255.000,0.000,0.000,255.000$" || fault "--reading's first entry"
"$host" gradient import "$out/three.css" --reading "$out/reading.csv" --entries 11 >/dev/null &&
  [ "$(wc -l <"$out/reading.csv")" -eq 12 ] || fault "--entries 11"
rm -f "$out/never.tnx"
"$host" gradient import "$out/three.css" -o "$out/never.tnx" --compare "$out/missing/c.png" >/dev/null 2>&1
[ $? -eq 1 ] || fault "an unwritable --compare exits 1"
[ -e "$out/never.tnx" ] && fault "an unwritable --compare still wrote the preset"
"$host" gradient import "$viridis" --points 2 --exact 0.01 --compare "$out/refused.png" \
  --reading "$out/refused.csv" >/dev/null 2>&1
[ -e "$out/refused.png" ] || [ -e "$out/refused.csv" ] && fault "a refused --exact wrote its picture or reading"

# A scene's compact settings stay compact, and a near miss of a name is named.
cp "$root/examples/composite_modes.json" "$out/modes.json"
"$host" gradient import "$out/three.css" --scene "$out/modes.json" --surface Normal >/dev/null ||
  fault "import into a compact scene"
[ "$(diff "$root/examples/composite_modes.json" "$out/modes.json" | grep -c '^>')" -le 8 ] ||
  fault "the scene's compact settings were written out in full"
"$host" gradient import "$out/three.css" --scene "$out/modes.json" --surface normal >/dev/null 2>"$out/err"
grep -q "did you mean 'Normal'?" "$out/err" || fault "a near miss of a surface name suggests the nearest"

# .cpt holds no opacity, and says so.
"$host" gradient import "$out/fade.css" -o "$out/fade.tnx" >/dev/null &&
  "$host" gradient export "$out/fade.tnx" -o "$out/fade.cpt" >"$out/cpt" || fault "export of a fade to .cpt"
grep -q "alpha dropped" "$out/cpt" || fault ".cpt export does not say alpha was dropped"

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
