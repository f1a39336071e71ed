#!/bin/sh
# A render as a job engine drives it: SIGTERM or SIGINT stops it at the next
# pixel row in every worker, with the engines' exit code, a line saying how
# far it got and no unfinished picture; --resume renders only the frames not
# yet whole; progress lines for a reader that is not a terminal; frame lists.
# Arguments: tintaro-host, examples folder, scratch folder.
set -eu
host=$1
examples=$2
out=$3
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
scratch "$out"
cd "$out"
scene=$examples/morph.json

# Waits until file has a line matching pattern (the render is under way).
wait_for() {
  for _ in $(seq 400); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# Whether any process still runs with this text in its command line.
running() {
  ps -eo args | grep -F -- "$1" | grep -qv grep
}

# Every PNG here decodes whole, and no other file (a temporary) is left.
only_whole_pictures() {
  python3 - "$1" <<'PY'
import os, struct, sys, zlib
folder = sys.argv[1]
for name in sorted(os.listdir(folder)):
    data = open(os.path.join(folder, name), "rb").read()
    assert name.endswith(".png"), "stray file " + name
    assert data[:8] == b"\x89PNG\r\n\x1a\n", name
    at, kinds = 8, []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        assert len(body) == length, name + ": cut short"
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        assert zlib.crc32(kind + body) == crc, name + ": bad checksum"
        kinds.append(kind)
        at += 12 + length
    assert kinds[-1] == b"IEND", name + ": no IEND"
PY
}

"$host" render "$scene" --frames 0-23 --size 160x120 -o "$out/serial_%02d.png" >/dev/null

# 1. Cancelled at the next row, serially, in frame workers and in tile workers.
#    The tile case renders one large frame, so that it is cut in the middle.
for signal in TERM INT; do
  code=143
  [ $signal = INT ] && code=130
  for mode in serial frames tiles; do
    dir=$out/$mode$signal
    mkdir -p "$dir"
    case $mode in
    serial) set -- --frames 0-23 --size 160x120 ;;
    frames) set -- --frames 0-23 --size 160x120 -j 4 ;;
    tiles) set -- --frames 5 --size 1600x1200 --samples 3 -j 4 ;;
    esac
    # SIGINT as a user's Ctrl+C gives it: a shell starts background commands with it ignored.
    env --default-signal=INT "$host" render "$scene" "$@" -o "$dir/f_%02d.png" >"$dir.out" 2>"$dir.err" &
    pid=$!
    wait_for "$dir.out" '^openjd_progress: ' || fault "$mode: no progress line"
    kill -$signal $pid
    status=0
    wait $pid || status=$?
    [ $status -eq $code ] || fault "$mode SIG$signal: exit $status, not $code: $(cat "$dir.err")"
    ! running "$dir/f_" || fault "$mode SIG$signal: a worker is still running"
    only_whole_pictures "$dir" || fault "$mode SIG$signal: an unfinished file was left"
    written=$(ls "$dir" | wc -l)
    case $mode in
    serial)
      # "cancelled at frame N; frames 0..N-1 written", and those are there and right.
      n=$(sed -n 's/^tintaro-host render: cancelled at frame \([0-9]*\); frames 0\.\.\([0-9]*\) written$/\1 \2/p' "$dir.err")
      set -- $n
      [ $# -eq 2 ] && [ $2 -eq $(($1 - 1)) ] && [ "$written" -eq "$1" ] ||
        fault "$mode SIG$signal: said '$(cat "$dir.err")' with $written frames written"
      for picture in "$dir"/f_*.png; do
        [ -e "$picture" ] || continue
        f=${picture##*/}
        cmp -s "$picture" "$out/serial_${f#f_}" || fault "$mode SIG$signal: $f differs from the serial frame"
      done
      ;;
    frames)
      # Each worker says where its run stopped; together they name what is there.
      [ "$(grep -c '^tintaro-host render: cancelled at frame ' "$dir.err")" -eq 4 ] ||
        fault "$mode SIG$signal: not every worker said where it stopped: $(cat "$dir.err")"
      [ "$written" -lt 24 ] || fault "$mode SIG$signal: nothing was cancelled"
      ;;
    tiles)
      grep -q '^tintaro-host render: cancelled at frame 5; no frames written$' "$dir.err" ||
        fault "$mode SIG$signal: said '$(cat "$dir.err")'"
      [ "$written" -eq 0 ] || fault "$mode SIG$signal: a picture was written"
      # Workers the signal did not reach would trace every tile.
      ! grep -q '^openjd_progress: 100$' "$dir.out" || fault "$mode SIG$signal: the workers went on"
      ;;
    esac
  done
done

# 2. --resume renders only the frames not yet whole: missing, cut short or
#    of another size. The frames it skips are left untouched.
dir=$out/resume
mkdir -p "$dir"
"$host" render "$scene" --frames 0-9 --size 160x120 -o "$dir/f_%02d.png" >/dev/null
rm "$dir/f_03.png" "$dir/f_07.png"
head -c 2000 "$out/serial_05.png" >"$dir/f_05.png"
"$host" render "$scene" --frames 8 --size 80x60 -o "$dir/f_08.png" >/dev/null
touch -d '2001-01-01' "$dir/f_00.png"
"$host" render "$scene" --frames 0-9 --size 160x120 --resume -o "$dir/f_%02d.png" >"$dir.out"
[ "$(grep '^wrote ' "$dir.out" | sed 's/.*f_//' | tr '\n' ' ')" = "03.png 05.png 07.png 08.png " ] ||
  fault "resume rendered other frames: $(cat "$dir.out")"
grep -q '^resuming: 6 of 10 frames already written$' "$dir.out" || fault "resume did not say what it skipped"
[ "$(date -r "$dir/f_00.png" +%Y)" = 2001 ] || fault "resume rewrote a whole frame"
for f in 00 03 05 07 08 09; do
  cmp -s "$dir/f_$f.png" "$out/serial_$f.png" || fault "resumed frame $f differs from the serial one"
done
"$host" render "$scene" --frames 0-9 --size 160x120 --resume -j 3 -o "$dir/f_%02d.png" >"$dir.again"
grep -q '^all 10 frames are already written; nothing to render$' "$dir.again" ||
  fault "a resume with nothing left: $(cat "$dir.again")"

# 3. Progress lines: after every frame for a reader that is not a terminal,
#    ending at 100; none for a single frame; frame lists render their frames.
dir=$out/list
mkdir -p "$dir"
"$host" render "$scene" --frames 10-14:2,1 --size 160x120 -o "$dir/f_%02d.png" >"$dir.out"
[ "$(ls "$dir" | tr '\n' ' ')" = "f_01.png f_10.png f_12.png f_14.png " ] || fault "frame list wrote $(ls "$dir")"
[ "$(grep '^openjd_progress: ' "$dir.out" | tr '\n' ' ')" = \
  "openjd_progress: 25 openjd_progress: 50 openjd_progress: 75 openjd_progress: 100 " ] ||
  fault "progress lines: $(cat "$dir.out")"
for f in 01 10 12 14; do
  cmp -s "$dir/f_$f.png" "$out/serial_$f.png" || fault "frame $f of a list differs from the serial one"
done
"$host" render "$scene" --frames 3 --size 16x16 -o "$dir/one.png" >"$dir.one"
! grep -q progress "$dir.one" || fault "a single frame printed progress"
if "$host" render "$scene" --frames 1-5,5 -o "$dir/x_%d.png" 2>"$dir.err"; then
  fault "a frame named twice was taken"
fi
grep -q 'no frame twice' "$dir.err" || fault "a frame named twice: $(cat "$dir.err")"

checks_done "cancel and resume: as documented"
