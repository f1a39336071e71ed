#!/bin/sh
# The attacks on tintaro-host: each command gives a one-line error and a
# non-zero exit, or the right result, and leaves no stray file.
# Arguments: tintaro-host, the built module, a scratch folder.
set -u
host=$1
module=$2
out=$3
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
scratch "$out"
cd "$out" || exit 1

# No temporary file anywhere in the scratch folder.
no_strays() {
  strays=$(find . -name '*.tmp' -o -name '*.part' -o -name '.tintaro-*' | grep -v keep)
  [ -z "$strays" ] || fault "stray files after $1: $strays"
}

scene='{"surfaces": [{"name": "a", "shader": {"preset": "good.tnx"}}], "objects": [{"type": "sphere", "surface": "a"}]}'
echo "$scene" >good_scene.json
echo '{"linkRole": "slave", "dynamicMorph": true}' >good.json
"$host" preset from-json good.json -o good.tnx || fault "from-json of a good preset"

# 1. Numbers beyond a double: exit 2 with the file and the place.
for number in 1e400 -1e400 1E+999; do
  echo "{\"ambient\": $number}" >big.json
  expect_error 2 "big.json: ambient: number '$number' is too large" "$host" render big.json -o big.png
  echo "{\"morphEnvelope\": {\"keys\": [{\"time\": $number, \"value\": 0}]}}" >bigkey.json
  expect_error 2 "bigkey.json: morphEnvelope.keys\[0\].time: number" "$host" preset from-json bigkey.json -o big.tnx
done
[ ! -e big.png ] && [ ! -e big.tnx ] || fault "output written for a refused input"

# 2. A FIFO as a preset is refused at once, not waited on.
mkfifo f.tnx
expect_error 2 "f.tnx: cannot read the file (not a regular file)" "$host" preset show f.tnx
echo '{"surfaces": [{"name": "a", "shader": {"preset": "f.tnx"}}]}' >fifo_scene.json
expect_error 2 "not a regular file" "$host" render fifo_scene.json -o fifo.png
expect_error 2 "not a regular file" "$host" render f.tnx -o fifo.png

# 3. A module cut short is refused before dlopen.
for size in 4096 12000 40000; do
  head -c "$size" "$module" >cut.p
  expect_error 1 "'cut.p' is not a loadable module: .*beyond the end of the file" "$host" info cut.p
  expect_error 1 "is not a loadable module" "$host" render --module cut.p --size 8x8 -o cut.png
done

# 5. The depth limit.
echo '{"maxDepth": 17}' >deep.json
expect_error 2 "deep.json: maxDepth: expected a whole number from 0 to 16, got 17" "$host" render deep.json -o deep.png

# 6. Devices are written, links followed, modes kept, read-only files refused.
# Devices of our own (as root), so that a fault cannot replace the system's /dev/null.
if mknod null c 1 3 2>/dev/null && mknod full c 1 7 2>/dev/null; then
  "$host" render --stats --size 8x8 -o null >/dev/null || fault "render -o null"
  [ -c null ] || fault "the null device was replaced"
  expect_error 1 "cannot write 'full': No space left on device" "$host" render --size 8x8 -o full
  [ -c full ] || fault "the full device was replaced"
  rm -f null full
fi
mkfifo pipe
fifo_reader pipe piped
"$host" render --size 8x8 -o pipe >/dev/null || fault "render into a FIFO"
wait "$fifo_reader"
[ -p pipe ] && [ "$(head -c 4 piped | tail -c 3)" = PNG ] || fault "the FIFO was not written in place"
mkdir real
"$host" render --size 4x4 -o real/pic.png >/dev/null || fault "render of a picture"
chmod 640 real/pic.png
ln -s real/pic.png link.png
"$host" render --size 8x8 -o link.png >/dev/null || fault "render through a link"
[ -L link.png ] || fault "the link was replaced"
[ "$(stat -c %a real/pic.png)" = 640 ] || fault "the mode was not kept"
# The 8x8 picture in place of the 4x4 one: the width's low byte in IHDR.
[ "$(od -An -tu1 -j19 -N1 real/pic.png | tr -d ' ')" = 8 ] || fault "the link's target was not written"
ln -s real/preset.tnx link.tnx
"$host" preset from-json good.json -o link.tnx || fault "from-json through a link"
[ -L link.tnx ] && cmp -s real/preset.tnx good.tnx || fault "from-json through a link"
echo kept >locked.png
chmod 444 locked.png
expect_error 1 "cannot write 'locked.png': the file is read-only" "$host" render --size 8x8 -o locked.png
[ "$(cat locked.png)" = kept ] || fault "the read-only file changed"
echo mine >X.png.part
"$host" render --size 8x8 -o X.png >/dev/null || fault "render X.png"
[ "$(cat X.png.part)" = mine ] || fault "X.png.part was taken over"
rm X.png.part

# 7 and 8. Past the file-size limit: a message, the old file kept, no temporary.
"$host" preset to-json good.tnx -o good.json.out || fault "to-json"
cp good.json.out before.json
limited="ulimit -f 2 && exec \"\$@\""
expect_error 1 "cannot write 'good.json.out': File too large" sh -c "$limited" sh "$host" preset to-json good.tnx -o good.json.out
cp before.json old.png
expect_error 1 "File too large" sh -c "$limited" sh "$host" render --size 256x256 -o old.png
cmp -s before.json old.png || fault "the old picture was damaged"
rm old.png
awk 'BEGIN { printf "{\"morphEnvelope\": {\"keys\": ["; for (i = 0; i < 100; i++) printf "%s{\"time\": %d, \"value\": 0}", (i ? ", " : ""), i; printf "]}}" }' >keys.json
expect_error 1 "cannot write 'huge.tnx': File too large" sh -c "$limited" sh "$host" preset from-json keys.json -o huge.tnx
cmp -s before.json good.json.out || fault "the old file was damaged"
[ ! -e huge.tnx ] || fault "huge.tnx written"
no_strays "writes past the file-size limit"

# 10. Control characters are escaped, quoted input cut.
printf '{"cam\\u001b[31mera\\n": 1}' >esc.json
expect_error 2 "unknown field 'cam\\\\x1b\[31mera\\\\n'" "$host" render esc.json -o esc.png
awk 'BEGIN { printf "{\""; for (i = 0; i < 100000; i++) printf "x"; printf "\": 1}" }' >long.json
expect_error 2 "unknown field 'xxx*\.\.\.'" "$host" render long.json -o long.png
[ "$(wc -c <stderr)" -lt 300 ] || fault "a long name makes a long message"
newline=$(printf 'bad\nname.p')
printf x >"$newline"
expect_error 1 "'bad\\\\nname.p' is not a loadable module: not an ELF file" "$host" info "$newline"

# 11. Nothing may follow a NUL byte.
printf '{"ambient":0.5}\000{garbage' >nul.json
expect_error 2 "nul.json: a NUL byte at byte 15" "$host" render nul.json -o nul.png
printf '{}\000' >nul_preset.json
expect_error 2 "a NUL byte at byte 2" "$host" preset from-json nul_preset.json -o nul.tnx

# Keys given twice.
echo '{"ambient": 0.5, "ambient": 0.9}' >twice.json
expect_error 2 "twice.json: ambient: key 'ambient' given twice" "$host" render twice.json -o twice.png

# 12. The converters agree: a NaN key time is refused by from-json, naming the key.
echo '{"morphEnvelope": {"keys": [{"time": 0, "value": 0}, {"time": "nan", "value": 1}]}}' >nan.json
expect_error 2 "nan.json: morphEnvelope.keys\[1\]: time is nan" "$host" preset from-json nan.json -o nan.tnx
echo '{"morphEnvelope": {"keys": [{"time": 1, "value": 0}, {"time": 1, "value": 1}]}}' >same.json
expect_error 2 "morphEnvelope key 1: time 1 is the time of key 0" "$host" preset from-json same.json -o same.tnx
# More than 100,000 keys go through to-json and back unchanged.
awk 'BEGIN { printf "{\"morphEnvelope\": {\"keys\": ["; for (i = 0; i < 100001; i++) printf "%s{\"time\": %d, \"value\": 0}", (i ? ", " : ""), i; printf "]}}" }' >many.json
"$host" preset from-json many.json -o many.tnx || fault "from-json of 100,001 keys"
"$host" preset to-json many.tnx -o many_again.json || fault "to-json of 100,001 keys"
"$host" preset from-json many_again.json -o many_again.tnx || fault "from-json of to-json's output"
cmp -s many.tnx many_again.tnx || fault "100,001 keys did not come back the same"

# 13. Messages say what is wrong.
echo '{"camera": {"position": [0, 0, 1e308]}}' >far.json
expect_error 2 "far.json: camera.position\[2\]: expected a number from -1e+06 to 1e+06, got 1e+308" "$host" render far.json -o far.png
long=$(printf '%0251d.png' 0)
"$host" render --size 8x8 -o "$long" >/dev/null || fault "a 255-character name"
[ -s "$long" ] || fault "no file of a 255-character name"
rm -f "$long"
for i in 1 2 3 4 5 6; do
  ("$host" render --size 64x64 -o same.png >/dev/null 2>"same$i.err" || echo "render $i failed: $(cat "same$i.err")" >>same.failed) &
done
wait
[ ! -e same.failed ] || fault "concurrent renders: $(cat same.failed)"
no_strays "concurrent renders"

checks_done "hostile: every attack refused or done right"
