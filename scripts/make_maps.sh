#!/usr/bin/env bash
# Remakes the preset library of perceptual maps, examples/presets/maps/: each
# map's published 256 entries (from Debian's python3-matplotlib, through
# scripts/colour_maps.py) fitted to six points in the colour spectrum, a strip
# of the source above the fitted spectrum, and the README's table of errors.
# The test suite does not need this script.
#
#   scripts/make_maps.sh [TINTARO-HOST]   (default build/dev/tintaro-host)
set -euo pipefail
cd "$(dirname "$0")/.."
host=${1:-build/dev/tintaro-host}
out=examples/presets/maps
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

/usr/bin/python3 scripts/colour_maps.py "$scratch"
mkdir -p "$out/strips"
for table in "$scratch"/*.csv; do
  name=$(basename "$table" .csv)
  rm -f "$out/$name.tnx"
  "$host" gradient import "$table" -o "$out/$name.tnx" --compare "$out/strips/$name.png" --json \
    >"$scratch/$name.json"
done

/usr/bin/python3 - "$scratch" "$out/README.md" <<'PY'
import json, os, sys
scratch, readme = sys.argv[1], sys.argv[2]
kinds = {
    "viridis": "sequential", "magma": "sequential", "inferno": "sequential", "plasma": "sequential",
    "cividis": "sequential", "twilight": "cyclic", "turbo": "rainbow", "coolwarm": "diverging",
    "RdBu": "diverging", "PuOr": "diverging", "BrBG": "diverging", "PiYG": "diverging",
}
version = open(os.path.join(scratch, "viridis.csv")).readline().split("matplotlib")[1].split(",")[0].strip()
rows = []
for name in kinds:
    path = os.path.join(scratch, name + ".json")
    if not os.path.exists(path):
        continue
    fit = json.load(open(path))["color"]
    rows.append(f"| [{name}]({name}.tnx) | {kinds[name]} | matplotlib {version} | "
                f"{fit['worst']:.4f} | {fit['mean']:.4f} | {fit['aboveNoticeable']} | "
                f"![{name}](strips/{name}.png) |")
text = f"""# Perceptual colour maps

Presets whose colour spectrum holds a published colour map, fitted to the
spectrum's six points with `tintaro-host gradient import`. The source is
matplotlib's table of 256 entries (from Debian's `python3-matplotlib`; the
diverging maps are matplotlib's maps sampled at 256 entries). The errors are
the OKLab distances between the table the module builds from the six points
and the source, over the 256 entries; 0.02 is about one just-noticeable
difference. Each strip shows the source above the fitted spectrum.

Remade by `scripts/make_maps.sh` (which needs the dev build, `build/dev`). Load one with
the panel's Load button, whose file requester opens in the current folder: go to
`examples/presets/maps/` here, or to `share/doc/tintaro/examples/presets/maps/` where
Tintaro is installed (`/usr/share/doc/tintaro/...` from the package). Or
export it to another tool with `tintaro-host gradient export NAME.tnx -o NAME.ggr`.

| Preset | Kind | Source | Worst | Mean | Entries above 0.02 | Source / fitted |
|---|---|---|---|---|---|---|
""" + "\n".join(rows) + "\n"
open(readme, "w").write(text)
PY
echo "wrote $out"
