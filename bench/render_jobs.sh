#!/usr/bin/env bash
# render_jobs.sh HOST [RUNS] [JOBS]: the speed-up of render -j JOBS (default
# 15) over -j 1 for one tintaro-host, wall-clock medians of RUNS (default 5)
# runs of each, interleaved so that the machine's load falls on both alike:
#   - one still: the demo at 1920x1080, --samples 3 (tiles);
#   - 48 frames of examples/morph.json at 640x480 (frames in workers).
# Prints the load average before and after, since a loaded machine caps the
# figures. Pictures go to a temporary folder, removed at the end; the
# pictures of -j 1 and -j JOBS are checked to decode alike where
# png_pixels (tests/host/image) is given as PNG_PIXELS.
set -euo pipefail
host=$(readlink -f "$1")
runs=${2:-5}
jobs=${3:-15}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() { # command...: its wall-clock seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { sort -g | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

echo "host: $host"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for case in still frames; do
  : >"$work/one" ; : >"$work/many"
  for _ in $(seq "$runs"); do
    for j in 1 "$jobs"; do
      if [ $case = still ]; then
        t=$(seconds "$host" render --size 1920x1080 --samples 3 -j "$j" -o "$work/still_$j.png")
      else
        t=$(seconds "$host" render "$src/examples/morph.json" --size 640x480 --frames 0-47 -j "$j" \
          -o "$work/morph_${j}_%02d.png")
      fi
      [ "$j" = 1 ] && echo "$t" >>"$work/one" || echo "$t" >>"$work/many"
    done
  done
  one=$(median <"$work/one")
  many=$(median <"$work/many")
  printf '%-6s -j 1 %.3f s, -j %s %.3f s: %.2fx\n' "$case" "$one" "$jobs" "$many" \
    "$(echo "$one / $many" | bc -l)"
done
if [ -n "${PNG_PIXELS:-}" ]; then
  "$PNG_PIXELS" "$work/still_1.png" "$work/a" && "$PNG_PIXELS" "$work/still_$jobs.png" "$work/b"
  cmp -s "$work/a" "$work/b" && echo "still: the same pixels" || echo "still: PIXELS DIFFER"
  for f in 00 23 47; do
    "$PNG_PIXELS" "$work/morph_1_$f.png" "$work/a" && "$PNG_PIXELS" "$work/morph_${jobs}_$f.png" "$work/b"
    cmp -s "$work/a" "$work/b" || echo "frame $f: PIXELS DIFFER"
  done
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
