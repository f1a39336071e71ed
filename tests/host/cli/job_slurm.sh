#!/bin/bash
# tintaro-host job slurm on a real one-node Slurm cluster, started by
# scripts/slurm-cluster.sh in the scratch folder and stopped by its pids
# whatever happens: a 24-frame array of 6 tasks as a serial render gives it,
# the final step's manifest, a task on a bad scene FAILED, scancel stopping
# every renderer with no unfinished picture, and a resubmitted --resume
# array rendering only the missing frames. Skips (exit 77, with the reason)
# where no cluster can be started here.
# Arguments: tintaro-host, source root, scratch folder.
set -euo pipefail
host=$1
root=$2
out=$3
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
scratch "$out"
cd "$out"
cluster=$out/cluster
scene=$root/examples/morph.json
size=320x240
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

trap '"$root/scripts/slurm-cluster.sh" stop "$cluster"' EXIT
started=$(now)
status=0
"$root/scripts/slurm-cluster.sh" start "$cluster" || status=$?
if [ $status -eq 77 ]; then
  trap - EXIT
  echo "SKIP: no Slurm cluster can be started here (reason above)"
  exit 77
fi
[ $status -eq 0 ] || exit 1
echo "figure: cluster up in $(seconds "$started" "$(now)") s"
export SLURM_CONF=$cluster/slurm.conf

# The states of the tasks of job id (or of the one job), each once: "6 COMPLETED".
states() {
  scontrol -o show job "$1" | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' | sort | uniq -c |
    awk '{ printf("%s%s %s", (NR > 1 ? ", " : ""), $1, $2) }'
}
# Waits (up to 120 s) until none of the jobs given is pending or running.
wait_jobs() {
  for _ in $(seq 1200); do
    if [ -z "$(squeue -h -j "$(
      IFS=,
      echo "$*"
    )" -o %i 2>/dev/null)" ]; then
      return 0
    fi
    sleep 0.1
  done
  fault "jobs $* still queued after 120 s"
  return 1
}
# Submits a job slurm with the given options; prints the array job id.
submit() {
  "$host" job slurm "$@" --submit 2>>"$out/submit.log"
}

# 1. 24 frames in 6 tasks, each frame as the serial render's; the final step's manifest.
mkdir -p serial jobs
started=$(now)
"$host" render "$scene" --frames 0-23 --size $size -o "$out/serial/f_%02d.png" >/dev/null
serial=$(seconds "$started" "$(now)")
started=$(now)
"$host" render "$scene" --frames 0-23 --size $size -j 6 -o "$out/jobs/f_%02d.png" >/dev/null
jobs=$(seconds "$started" "$(now)")

started=$(now)
array=$(submit "$scene" --frames 0-23 --chunk 4 -o "$out/array/f_%02d.png" --size $size)
manifest_job=$(grep -o "then job [0-9]*" submit.log | tail -1 | cut -d' ' -f3)
wait_jobs "$array" "$manifest_job"
echo "figure: 24 frames at $size: serial $serial s, -j 6 $jobs s," \
  "Slurm array of 6 tasks $(seconds "$started" "$(now)") s (submission to manifest)"
[ "$(states "$array")" = "6 COMPLETED" ] || fault "the array's tasks: $(states "$array")"
[ "$(states "$manifest_job")" = "1 COMPLETED" ] || fault "the final step: $(states "$manifest_job")"
for f in $(seq -w 0 23); do
  cmp -s "array/f_$f.png" "serial/f_$f.png" || fault "frame $f of the array differs from the serial one"
done
[ "$(grep -vc '^#' array/morph.manifest)" -eq 24 ] || fault "the manifest: $(cat array/morph.manifest)"
grep -q '^openjd_progress: 100$' "array/morph_${array}_5.out" || fault "no progress in the task's log"

# 2. A resubmitted array with --resume renders only the frames deleted since.
rm array/f_05.png array/f_06.png array/f_17.png array/morph.manifest
resumed=$(submit "$scene" --frames 0-23 --chunk 4 -o "$out/array/f_%02d.png" --size $size --resume)
resumed_manifest=$(grep -o "then job [0-9]*" submit.log | tail -1 | cut -d' ' -f3)
wait_jobs "$resumed" "$resumed_manifest"
[ "$(cat array/morph_"${resumed}"_*.out | grep '^wrote ' | sed 's/.*f_//' | sort | tr '\n' ' ')" = \
  "05.png 06.png 17.png " ] || fault "the resumed array wrote: $(cat array/morph_"${resumed}"_*.out)"
for f in 05 06 17; do
  cmp -s "array/f_$f.png" "serial/f_$f.png" || fault "resumed frame $f differs from the serial one"
done
[ -s array/morph.manifest ] || fault "no manifest after the resumed array"

# 3. A task given a bad scene shows FAILED, with the render's exit code 2,
#    and the final step never runs.
cp "$scene" bad.json
"$host" job slurm bad.json --frames 0-3 --chunk 2 -o "$out/bad/f_%d.png" --size 32x24 \
  --script bad.sbatch
printf '{"surfaces": [' >bad.json
mkdir -p bad
bad=$(sbatch --parsable bad.sbatch)
wait_jobs "$bad"
[ "$(states "$bad")" = "2 FAILED" ] || fault "bad scene tasks: $(states "$bad")"
scontrol -o show job "$bad" | grep -q 'ExitCode=2:0' || fault "bad scene: not exit 2"

# 4. scancel of a running array: every renderer stops by itself (it says
#    where), long before Slurm's SIGKILL 30 s later, leaving only whole
#    pictures; the tasks show CANCELLED, and the final step is dropped.
big=$(submit "$scene" --frames 0-47 --chunk 8 -o "$out/cancel/f_%02d.png" --size 960x720 --samples 2)
big_manifest=$(grep -o "then job [0-9]*" submit.log | tail -1 | cut -d' ' -f3)
for _ in $(seq 600); do
  [ "$(grep -l '^openjd_progress' cancel/morph_"${big}"_*.out 2>/dev/null | wc -l)" -eq 6 ] && break
  sleep 0.1
done
[ "$(ps -eo args | grep -c "^$host render .*$out/cancel/")" -eq 6 ] || fault "not 6 renderers running"
started=$(now)
scancel "$big"
# A bound far from the 30 s of SIGKILL; the time itself is a figure, not a check.
for _ in $(seq 200); do
  ps -eo args | grep -q "^$host render .*$out/cancel/" || break
  sleep 0.05
done
stopped=$(seconds "$started" "$(now)")
echo "figure: scancel to the last renderer gone: $stopped s"
! ps -eo args | grep -q "^$host render .*$out/cancel/" || fault "renderers still running $stopped s after scancel"
wait_jobs "$big" "$big_manifest"
[ "$(grep -l '^tintaro-host render: cancelled at frame' cancel/morph_"${big}"_*.err | wc -l)" -eq 6 ] ||
  fault "not every task said where it stopped: $(cat cancel/*.err)"
[ "$(states "$big")" = "6 CANCELLED" ] || fault "cancelled tasks: $(states "$big")"
[ ! -e cancel/morph.manifest ] || fault "a manifest for a cancelled array"
python3 - cancel <<'PY' || fault "an unfinished file was left"
import os, struct, sys, zlib
folder = sys.argv[1]
for name in os.listdir(folder):
    if not name.startswith("f_"):
        assert name.startswith("morph"), "stray file " + name
        continue
    data = open(os.path.join(folder, name), "rb").read()
    assert name.endswith(".png") and data[:8] == b"\x89PNG\r\n\x1a\n", name
    at, kind = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        assert zlib.crc32(data[at + 4:at + 8 + length]) == crc, name
        at += 12 + length
    assert kind == b"IEND", name
PY

checks_done "job slurm: as the serial render, on a real cluster"
