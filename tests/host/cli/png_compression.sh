#!/bin/sh
# render --png-compression trades bytes for CPU and never the picture: each
# choice decodes to the same pixels, serial and in tiles alike, and small
# files are smaller than fast ones. Arguments: tintaro-host, png_pixels,
# scratch folder.
set -u
host=$1
pixels=$2
out=$3
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
scratch "$out"
cd "$out" || exit 1

"$host" render --size 120x90 --samples 2 -o default.png >/dev/null
"$pixels" default.png default.rgb
for c in fast default small; do
  "$host" render --size 120x90 --samples 2 --png-compression "$c" -o "$c.png" >/dev/null
  "$pixels" "$c.png" "$c.rgb"
  cmp -s default.rgb "$c.rgb" || fault "--png-compression $c changes the picture"
  "$host" render --size 120x90 --samples 2 --png-compression="$c" -j 5 -o "tiles_$c.png" >/dev/null
  cmp -s "$c.png" "tiles_$c.png" || fault "--png-compression $c in tiles is not the serial file"
done
cmp -s default.png fast.png && fault "fast writes the default's bytes"
[ "$(wc -c <small.png)" -lt "$(wc -c <fast.png)" ] || fault "small is not smaller than fast"

"$host" render --size 8x8 --png-compression best -o refused.png >/dev/null 2>said
[ $? -eq 2 ] || fault "an unknown compression is not a bad argument"
grep -q "^tintaro-host render: --png-compression takes fast, default or small, got 'best'$" said ||
  fault "an unknown compression is not named"
[ -e refused.png ] && fault "a refused option wrote a picture"
checks_done "png compression: the same pictures"
