#!/bin/sh
# render -j N gives every frame as a serial run does. The one documented
# exception: a worker's first frame can differ in the slave samples shaded
# before its first master sample, which in a serial run see the previous
# frame's last master sample. The demo's slave shares its master's surface,
# so there all frames agree; in master_slave.json the frames after each
# worker's first must. Arguments: tintaro-host, examples folder, scratch folder.
set -eu
host=$1
examples=$2
out=$3
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
scratch "$out"

"$host" render --frames 0-5 --size 40x30 -o "$out/serial_%d.png" >/dev/null
"$host" render --frames 0-5 --size 40x30 -j 3 -o "$out/jobs_%d.png" >"$out/said"
for f in 0 1 2 3 4 5; do
  cmp "$out/serial_$f.png" "$out/jobs_$f.png"
  grep -q "^wrote $out/jobs_$f.png\$" "$out/said"
done

# Every example without linked surfaces, each frame as the serial run writes it.
for scene in "$examples"/*.json; do
  grep -q '"slave"' "$scene" && continue
  name=$(basename "$scene" .json)
  "$host" render "$scene" --frames 0-40:8 --size 36x27 -o "$out/${name}_serial_%d.png" >/dev/null
  "$host" render "$scene" --frames 0-40:8 --size 36x27 -j 4 -o "$out/${name}_jobs_%d.png" >/dev/null
  for f in 0 8 16 24 32 40; do
    cmp "$out/${name}_serial_$f.png" "$out/${name}_jobs_$f.png"
  done
done

# 7 frames in 3 workers: runs 0-2, 3-4, 5-6.
scene=$examples/master_slave.json
"$host" render "$scene" --frames 0-6 --size 40x30 -o "$out/ms_serial_%d.png" >/dev/null
"$host" render "$scene" --frames=0-6 --size 40x30 --jobs=3 -o "$out/ms_jobs_%d.png" >/dev/null
for f in 0 1 2 4 6; do
  cmp "$out/ms_serial_$f.png" "$out/ms_jobs_$f.png"
done
test -s "$out/ms_jobs_3.png"
test -s "$out/ms_jobs_5.png"

# On a terminal (a pseudo-terminal from script(1), where installed) one bar
# counts the frames of all workers, and the pictures are named once at the end.
if command -v script >/dev/null 2>&1; then
  script -qec "'$host' render --frames 0-5 --size 16x16 -j 3 -o '$out/bar_%d.png'" /dev/null |
    tr '\r' '\n' >"$out/bar"
  grep -q '^\[##############################\] 6/6 frames' "$out/bar"
  grep -q "^wrote 6 frames, $out/bar_0.png to $out/bar_5.png" "$out/bar"
fi

# More workers than frames, and a failing worker fails the command.
"$host" render --frames 0-1 --size 8x8 -j 8 -o "$out/few_%d.png" >/dev/null
test -s "$out/few_1.png"
if "$host" render --frames 0-3 --size 8x8 -j 2 -o "$out/missing/dir_%d.png" 2>/dev/null; then
  echo "a failing worker did not fail the render"
  exit 1
fi
echo "parallel frames: as the serial run"
