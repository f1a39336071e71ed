#!/bin/sh
# Hostile outputs and names: text that is not UTF-8 in reports and job files,
# frames and gradient outputs through symbolic links, FIFOs that no program
# reads, a signal while a frame's write is blocked, the temporary a killed
# write left, and a tile worker killed on its own.
# Arguments: tintaro-host, the examples folder, the fixtures folder, a scratch folder.
set -u
host=$1
examples=$2
fixtures=$3
out=$4
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
scratch "$out"
cd "$out" || exit 1
cp "$examples/morph.json" morph.json

# is_json FILE: FILE holds one JSON document (Python refuses bytes that are not UTF-8).
is_json() {
  python3 -c 'import json, sys; json.load(open(sys.argv[1], encoding="utf-8"))' "$1" 2>/dev/null
}

# 1. Names, ids and file names that are not UTF-8: escaped in text and JSON, never an abort.
cp "$fixtures/latin1_name.ggr" l.ggr
cp "$fixtures/bad_id.svg" i.svg
cp "$fixtures/plain.css" "$(printf 'x\377.css')"
for args in "l.ggr" "i.svg" "$(printf 'x\377.css')"; do
  "$host" gradient import "$args" --json >report.json 2>report.err
  code=$?
  [ "$code" -eq 0 ] && is_json report.json || fault "gradient import --json of $args: exit $code, $(cat report.err)"
  "$host" gradient import "$args" >report.txt 2>&1 || fault "gradient import of $args"
  LC_ALL=C grep -q "$(printf '[\200-\377]')" report.txt && fault "raw bytes in the report of $args"
done
"$host" gradient import l.ggr --json | grep -q '"name": "\\\\xe9t\\\\xe9"' || fault "the name is not escaped in JSON"
"$host" gradient import i.svg | grep -q "^i.svg: svg '\\\\xff\\\\xfe', 2 stop(s)" || fault "the id is not escaped in text"
# The preset is written and the report still comes.
"$host" gradient import l.ggr -o "$(printf 'o\377.tnx')" --json >written.json 2>written.err ||
  fault "import -o with a name not UTF-8: $(cat written.err)"
is_json written.json && grep -q '"written": "o\\\\xff.tnx"' written.json || fault "no report after the write"
[ -s "$(printf 'o\377.tnx')" ] || fault "the preset was not written"
# A job template is JSON: a path it cannot hold exactly is refused, nothing written.
cp morph.json "$(printf 'bad\377name.json')"
mkdir -p "$(printf 'd\376')"
expect_error 2 "is not UTF-8, which a job template (JSON) cannot hold" \
  "$host" job openjd "$(printf 'bad\377name.json')" --frames 0-1 -o f_%04d.png --template t.json
[ ! -e t.json ] || fault "a refused template was written"
expect_error 2 "the path '[^']*d\\\\xfe/f_%04d.png' is not UTF-8" \
  "$host" job openjd morph.json --frames 0-1 -o "$(printf 'd\376/f_%%04d.png')"
"$host" job openjd morph.json --frames 0-1 -o f_%04d.png --name "$(printf 'n\377')" >t.json 2>t.err
code=$?
[ "$code" -eq 0 ] && is_json t.json || [ "$code" -eq 2 ] || fault "job openjd --name not UTF-8: exit $code"
# The batch script is for a shell, which takes any bytes.
"$host" job slurm "$(printf 'bad\377name.json')" --frames 0-1 -o f_%04d.png >s.sh || fault "job slurm"

# 2. A frame that is a link to a file other than a PNG picture is refused,
# before any frame is rendered; the file is left as it was.
mkdir links && cd links || exit 1
echo precious >precious.txt
ln -s precious.txt f_0001.png
for resume in "" --resume; do
  expect_error 1 "cannot write 'f_0001.png': it is a symbolic link to './precious.txt', which is not a PNG picture; not written through it" \
    "$host" render ../morph.json --size 16x16 --frames 0-1 -o f_%04d.png $resume
  [ "$(cat precious.txt)" = precious ] || fault "render $resume wrote through the link"
  [ ! -e f_0000.png ] || fault "render $resume rendered before it refused"
done
mkfifo fifo
ln -sf fifo f_0001.png
expect_error 1 "which is not a regular file; not written through it" \
  "$host" render ../morph.json --size 16x16 --frames 0-1 -o f_%04d.png
# Onto a picture, or a name not taken yet, a link is written through; with
# --resume a link to a whole picture of the render's size is a frame there.
"$host" render ../morph.json --size 16x16 --frames 0 -o other.png >/dev/null
"$host" render ../morph.json --size 8x8 --frames 0 -o small.png >/dev/null
ln -sf other.png f_0001.png
ln -s small.png f_0002.png
ln -s later.png f_0003.png
"$host" render ../morph.json --size 16x16 --frames 1-3 -o f_%04d.png --resume >resume.out ||
  fault "render through links to pictures"
grep -q "^resuming: 1 of 3 frames already written" resume.out || fault "resume: $(cat resume.out)"
[ -L f_0002.png ] && [ "$(od -An -tu1 -j19 -N1 small.png | tr -d ' ')" = 16 ] || fault "the small picture was not rendered again"
[ -L f_0003.png ] && [ -s later.png ] || fault "a dangling link was not written"
# gradient's outputs go by the same rule.
echo notes >notes.txt
ln -s notes.txt compare.png
ln -s notes.txt strip.png
ln -s notes.txt preset.tnx
expect_error 1 "cannot write 'compare.png': it is a symbolic link to './notes.txt', which is not a PNG picture" \
  "$host" gradient import ../l.ggr --compare compare.png
"$host" gradient import ../l.ggr -o p.tnx >/dev/null || fault "a preset to export"
expect_error 1 "cannot write 'strip.png': it is a symbolic link to './notes.txt', which is not a PNG picture" \
  "$host" gradient export p.tnx -o strip.png
echo '{}' >empty.json
expect_error 1 "cannot write 'preset.tnx': it is a symbolic link to './notes.txt', which is not a preset" \
  "$host" preset from-json empty.json -o preset.tnx
[ "$(cat notes.txt)" = notes ] || fault "a gradient output went through a link"
cd .. || exit 1

# 3. A FIFO that no program reads is refused at once by every writer.
mkfifo pipe.png compare.png pipe.tnx pipe.ggr pipe.json pipe.sh
"$host" gradient import l.ggr -o p.tnx >/dev/null || fault "a preset to export"
echo '{}' >empty.json
for case in "render --size 8x8 -o pipe.png" \
  "preset from-json empty.json -o pipe.tnx" \
  "gradient import l.ggr --compare compare.png" \
  "gradient export p.tnx -o pipe.ggr" \
  "job openjd morph.json --frames 0-1 -o f_%04d.png --template pipe.json" \
  "job slurm morph.json --frames 0-1 -o f_%04d.png --script pipe.sh"; do
  file=$(echo "$case" | sed 's/.* //')
  # shellcheck disable=SC2086 # the words of the case
  expect_error 1 "cannot write '$file': no program is reading this FIFO" "$host" $case
  [ -p "$file" ] || fault "$file is no longer a FIFO"
done

# 4. A signal while a frame's write waits on a FIFO whose reader does not
# read: the render ends as cancelled (143, 130), not as a failed write.
for signal in TERM INT; do
  rm -f held.png held.png.go
  mkfifo held.png
  fifo_reader held.png held.out held.png.go
  # SIGINT as the default, which a shell takes away from background commands.
  python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execv(sys.argv[1], sys.argv[1:])' \
    "$host" render --size 200x200 -o held.png >held.stdout 2>held.stderr &
  render=$!
  wait_until 30 test -e held.png.reached || fault "the render did not reach its write"
  kill -s "$signal" "$render"
  wait "$render"
  code=$?
  touch held.png.go
  wait "$fifo_reader"
  expected=143
  [ "$signal" = INT ] && expected=130
  [ "$code" -eq "$expected" ] || fault "SIG$signal in a blocked write: exit $code, $(cat held.stderr)"
  grep -q "^tintaro-host render: cancelled at frame 0; no frames written$" held.stderr ||
    fault "SIG$signal in a blocked write: $(cat held.stderr)"
done

# 5. The temporary file a killed write of a frame left (the policy's name
# for it, without the lock a live write holds) is removed by the next
# render of the frame, which says so; one a live write holds is kept.
mkdir stale && cd stale || exit 1
temporary() {
  python3 -c '
import sys
h = 0xcbf29ce484222325
for b in sys.argv[1].encode():
    h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
print(".tintaro-%016x.tmp" % h)' "$1"
}
"$host" render ../morph.json --size 16x16 --frames 0-1 -o f_%04d.png >/dev/null
stale0=$(temporary f_0000.png)
stale1=$(temporary f_0001.png)
head -c 100 f_0000.png >"$stale0"
head -c 100 f_0001.png >"$stale1"
"$host" render ../morph.json --size 16x16 --frames 0-1 -o f_%04d.png --resume >resume.out
grep -q "^removed ./$stale0, left by an unfinished write of f_0000.png$" resume.out &&
  grep -q "^removed ./$stale1, left by an unfinished write of f_0001.png$" resume.out &&
  grep -q "^all 2 frames are already written" resume.out || fault "resume: $(cat resume.out)"
[ ! -e "$stale0" ] && [ ! -e "$stale1" ] || fault "the stale temporaries are still there"
head -c 100 f_0001.png >"$stale1"
# The holder becomes the sleep, so that killing it ends the lock and leaves no process.
(exec 9<"$stale1" && flock 9 && exec sleep 30) &
holder=$!
wait_until 10 sh -c "! flock -n '$stale1' true" || fault "the lock was not taken"
"$host" render ../morph.json --size 16x16 --frames 1 -o f_%04d.png >live.out || fault "render beside a live write"
grep -q "^removed" live.out && fault "a live write's temporary was removed"
[ -e "$stale1" ] || fault "a live write's temporary is gone"
kill "$holder"
wait "$holder" 2>/dev/null
cd .. || exit 1

# 6. A tile worker killed on its own is named with its signal.
"$host" render --size 2000x2000 -j 2 -o tiles.png >tiles.out 2>tiles.err &
render=$!
worker=""
find_worker() { worker=$(pgrep -P "$render" | head -n 1); [ -n "$worker" ]; }
if wait_until 20 find_worker; then
  kill -TERM "$worker"
  wait "$render"
  code=$?
  [ "$code" -ne 0 ] || fault "a killed tile worker: exit 0"
  grep -q "^tintaro-host render: a worker rendering tiles of frame 0 was killed by SIGTERM (Terminated)$" tiles.err ||
    fault "a tile worker killed by SIGTERM was not named: exit $code, $(cat tiles.err)"
  [ ! -e tiles.png ] || fault "a picture was written after a worker was killed"
else
  fault "no tile worker to kill"
  kill "$render"
  wait "$render"
fi

checks_done "hostile outputs: escaped names, links, FIFOs, signals, stale temporaries and killed workers"
