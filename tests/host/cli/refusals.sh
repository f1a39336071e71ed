#!/bin/sh
# Bad input is refused with exit code 2, one message line, and no output file.
# Arguments: tintaro-host, the folder of bad_scene.json, a scratch folder.
set -u
host=$1
here=$2
out=$3
mkdir -p "$out"
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"

# expect_refusal OUTPUT-THAT-MUST-NOT-APPEAR COMMAND...
expect_refusal() {
  target=$1
  shift
  rm -f "$target"
  "$@" >/dev/null 2>"$out/stderr"
  code=$?
  lines=$(wc -l <"$out/stderr")
  if [ "$code" -ne 2 ] || [ -e "$target" ] || [ "$lines" -lt 1 ]; then
    fault "not refused properly (exit $code, $lines message lines): $*"
  fi
}

expect_refusal "$out/bad.png" "$host" render "$here/bad_scene.json" -o "$out/bad.png"
expect_refusal "$out/x.png" "$host" render "$here/no_such_scene.json" -o "$out/x.png"
expect_refusal "$out/x%s.png" "$host" render --frames 0-1 -o "$out/x%s.png"
expect_refusal "$out/same.png" "$host" render --frames 0-1 -o "$out/same.png"
expect_refusal "$out/x.png" "$host" render --size 0x10 -o "$out/x.png"
expect_refusal "$out/bad.tnx" "$host" preset from-json "$here/bad_scene.json" -o "$out/bad.tnx"
expect_refusal "$out/none.json" "$host" preset to-json "$here/bad_scene.json" -o "$out/none.json"
expect_refusal "$out/none" "$host" preset show "$here/bad_scene.json"
expect_refusal "$out/x.jpg" "$host" render -o "$out/x.jpg"
expect_refusal "$out/x.png" "$host" render --samples 0 -o "$out/x.png"
expect_refusal "$out/x.png" "$host" render --samples=17 -o "$out/x.png"
expect_refusal "$out/x.png" "$host" render -j 0 --frames 0-1 -o "$out/x.png"
expect_refusal "$out/x.png" "$host" render --stats=yes -o "$out/x.png"
# The studio's frame cache: a frame larger than the budget, a budget that is no number.
expect_refusal "$out/none" "$host" studio "$here/no_such_scene.json" --size 8192x8192 --cache-mb 64
grep -q "one frame needs 192 MiB, more than the frame cache's 64 MiB" "$out/stderr" ||
  fault "the frame too large for the cache is not told with its size: $(cat "$out/stderr")"
for bad in 0 -1 ' 5' 0x10 1e3 99999999; do
  expect_refusal "$out/none" "$host" studio "$here/no_such_scene.json" --cache-mb "$bad"
done
# Empty arguments name nothing and are refused, never taken as "the default".
expect_refusal "$out/render.png" "$host" render ''
expect_refusal "$out/x.png" "$host" render -o ''
expect_refusal "$out/x.png" "$host" render --output=
expect_refusal "$out/x.png" "$host" render --module '' -o "$out/x.png"
expect_refusal "$out/x.png" "$host" render --frames '' -o "$out/x.png"
expect_refusal "$out/none" "$host" preset show ''
expect_refusal "$out/none" "$host" info ''

# Pictures are PNG only, every one of them, refused before any work: nothing
# else is written either (the preset of an import, the settings of a panel).
echo '{}' >"$out/defaults.json"
"$host" preset from-json "$out/defaults.json" -o "$out/p.tnx" >/dev/null || fault "a preset to edit"
printf 'linear-gradient(red, blue)\n' >"$out/g.css"
expect_refusal "$out/g.tnx" "$host" gradient import "$out/g.css" -o "$out/g.tnx" --compare "$out/c.jpg"
[ -e "$out/c.jpg" ] && fault "--compare c.jpg was written"
printf 'ok\n' >"$out/ok.txt"
cp "$out/p.tnx" "$out/p.before"
expect_refusal "$out/s.jpg" "$host" panel "$out/p.tnx" --script "$out/ok.txt" --snapshot "$out/s.jpg"
printf 'snapshot %s\nok\n' "$out/s.bmp" >"$out/snap.txt"
expect_refusal "$out/s.bmp" "$host" panel "$out/p.tnx" --script "$out/snap.txt"
cmp -s "$out/p.tnx" "$out/p.before" || fault "a refused panel session wrote its preset"

checks_done "refusals: all refused"
