#!/bin/sh
# render -j N on one frame splits it into tiles and gives the serial picture
# byte for byte on every example without linked surfaces, and on the demo
# (whose slave shares its master's surface). Worker counts that deal the
# tiles differently, anti-aliased and not, a height that leaves a longer last
# tile. Arguments: tintaro-host, examples folder, scratch folder.
set -eu
host=$1
examples=$2
out=$3
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
scratch "$out"

check() { # name, size, samples[, scene]
  name=$1 size=$2 samples=$3
  shift 3
  "$host" render "$@" --frames 3 --size "$size" --samples "$samples" -o "$out/${name}_serial.png" >/dev/null
  for jobs in 2 3 7; do
    "$host" render "$@" --frames 3 --size "$size" --samples "$samples" -j $jobs \
      -o "$out/${name}_j$jobs.png" >"$out/said"
    cmp "$out/${name}_serial.png" "$out/${name}_j$jobs.png"
    grep -q "^wrote $out/${name}_j$jobs.png\$" "$out/said"
  done
}

check demo 48x37 2
for scene in "$examples"/*.json; do
  grep -q '"slave"' "$scene" && continue
  name=$(basename "$scene" .json)
  check "$name" 40x29 1 "$scene"
  check "${name}_aa" 24x18 3 "$scene"
done

# A slave on a surface of its own sees the sample its worker shaded last, so
# its picture in tiles may differ from the serial one, but the tiles are
# dealt in a fixed way: a render of it repeats exactly, whoever is free first.
for run in 1 2 3 4; do
  "$host" render "$examples/master_slave.json" --size 64x48 -j 5 -o "$out/linked_$run.png" >/dev/null
  cmp "$out/linked_1.png" "$out/linked_$run.png"
done

# More workers than rows: one row a tile, each worker at most one.
"$host" render --size 9x3 -o "$out/tiny_serial.png" >/dev/null
"$host" render --size 9x3 -j 8 -o "$out/tiny_jobs.png" >/dev/null
cmp "$out/tiny_serial.png" "$out/tiny_jobs.png"

# On a terminal (a pseudo-terminal from script(1), where installed) one bar
# counts the tiles (a picture of 64 rows or fewer has a tile per row), and
# the picture is named once at the end.
if command -v script >/dev/null 2>&1; then
  script -qec "'$host' render --size 16x64 -j 4 -o '$out/bar.png'" /dev/null |
    tr '\r' '\n' >"$out/bar"
  grep -q '^\[##############################\] 64/64 tiles' "$out/bar"
  grep -q "^wrote $out/bar.png" "$out/bar"
fi

# A failing module fails the command, and no picture is written.
if "$host" render --size 8x8 -j 3 --module "$out/no_such_module.so" -o "$out/none.png" 2>"$out/err"; then
  echo "a failing worker did not fail the render"
  exit 1
fi
test ! -e "$out/none.png"
grep -q "tintaro-host render:" "$out/err"
echo "parallel tiles: as the serial run"
