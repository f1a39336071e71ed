#!/bin/bash
# tintaro-host job slurm on a real one-node Slurm cluster, started by
# scripts/slurm-cluster.sh in the scratch folder and stopped by its pids
# whatever happens: a 24-frame array of 6 tasks as a serial render gives it,
# the final step's manifest and job verify catching a flipped byte, a task
# on a bad scene FAILED, scancel stopping every renderer with no unfinished
# picture, a second submit onto a live pattern refused, a resubmitted
# --resume array and a requeued task rendering only the missing frames and
# keeping their first logs, --throttle, --dependency, and the allocation's
# cores. Skips (exit 77, with the reason) where no cluster can be started here.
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
# The lines the attempts of job id wrote to the logs given, after their headers.
since() {
  awk -v job="$1" '/^== task / { mine = index($0, " of job " job ",") > 0; next } mine' "${@:2}"
}
# The worker processes of the renders writing into folder (children of a render).
workers() {
  ps -eo pid=,ppid=,args= | awk -v cmd="$host render" -v dir="$1/" '
    index($0, cmd) && index($0, dir) { pid[$1] = 1; parent[$1] = $2 }
    END { n = 0; for (p in pid) if (parent[p] in pid) n++; print n }'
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
grep -q '^openjd_progress: 100$' array/morph.logs/morph_f20-23.out || fault "no progress in the task's log"
head -1 array/morph.logs/morph_f20-23.out | grep -q "^== task 5 of job $array, attempt 0, host $(uname -n), frames 20-23, " ||
  fault "the task's header: $(head -1 array/morph.logs/morph_f20-23.out)"
"$host" job verify array/morph.manifest >/dev/null || fault "job verify of the array's frames"
cp array/f_11.png f11.keep
python3 -c "import sys; p=sys.argv[1]; d=bytearray(open(p,'rb').read()); d[300]^=4; open(p,'wb').write(d)" array/f_11.png
status=0
"$host" job verify array/morph.manifest 2>verify.err || status=$?
[ $status -eq 1 ] && grep -q "frame 11: .*f_11.png: its SHA-256 differs" verify.err &&
  grep -q "1 of 24 frames do not match .*: 11$" verify.err || fault "verify of a flipped byte: exit $status, $(cat verify.err)"
cp f11.keep array/f_11.png

# 2. A resubmitted array with --resume renders only the frames deleted since.
rm array/f_05.png array/f_06.png array/f_17.png array/morph.manifest
resumed=$(submit "$scene" --frames 0-23 --chunk 4 -o "$out/array/f_%02d.png" --size $size --resume)
resumed_manifest=$(grep -o "then job [0-9]*" submit.log | tail -1 | cut -d' ' -f3)
wait_jobs "$resumed" "$resumed_manifest"
[ "$(since "$resumed" array/morph.logs/*.out | grep '^wrote ' | sed 's/.*f_//' | sort | tr '\n' ' ')" = \
  "05.png 06.png 17.png " ] || fault "the resumed array wrote: $(since "$resumed" array/morph.logs/*.out)"
[ "$(grep -c "^== task .* of job $array, attempt 0" array/morph.logs/morph_f4-7.out)" -eq 1 ] ||
  fault "the first array's log was not kept: $(cat array/morph.logs/morph_f4-7.out)"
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
[ -d bad/bad.logs ] || fault "the log folder was not made with the script"
bad=$(sh bad.sbatch submit)
bad_manifest=$(squeue -h -n bad-manifest -o %i)
[ -n "$bad_manifest" ] || fault "sh bad.sbatch submit queued no final step"
wait_jobs "$bad" "$bad_manifest"
[ "$(states "$bad")" = "2 FAILED" ] || fault "bad scene tasks: $(states "$bad")"
scontrol -o show job "$bad" | grep -q 'ExitCode=2:0' || fault "bad scene: not exit 2"
[ ! -e bad/bad.manifest ] || fault "a manifest after failed tasks"

# 4. scancel of a running array: every renderer stops by itself (it says
#    where), long before Slurm's SIGKILL 30 s later, leaving only whole
#    pictures; the tasks show CANCELLED, and the final step is dropped.
big=$(submit "$scene" --frames 0-47 --chunk 8 -o "$out/cancel/f_%02d.png" --size 960x720 --samples 2)
big_manifest=$(grep -o "then job [0-9]*" submit.log | tail -1 | cut -d' ' -f3)
for _ in $(seq 600); do
  [ "$(grep -l '^openjd_progress' cancel/morph.logs/*.out 2>/dev/null | wc -l)" -eq 6 ] && break
  sleep 0.1
done
[ "$(ps -eo args | grep -c "^$host render .*$out/cancel/")" -eq 6 ] || fault "not 6 renderers running"
# One job per pattern: a second array onto it is refused while this one runs.
status=0
"$host" job slurm "$scene" --frames 0-47 --chunk 8 -o "$out/cancel/f_%02d.png" --size 960x720 \
  --submit 2>second.err >/dev/null || status=$?
[ $status -eq 1 ] && grep -q "job $big still renders" second.err || fault "a second submit: exit $status, $(cat second.err)"
queued=$(squeue -h -n morph -o %F | sort -u | tr '\n' ' ')
[ "$queued" = "$big " ] || fault "a second array was queued: $queued"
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
[ "$(grep -l '^tintaro-host render: cancelled at frame' cancel/morph.logs/*.err | wc -l)" -eq 6 ] ||
  fault "not every task said where it stopped: $(cat cancel/*.err)"
[ "$(states "$big")" = "6 CANCELLED" ] || fault "cancelled tasks: $(states "$big")"
[ ! -e cancel/morph.manifest ] || fault "a manifest for a cancelled array"
python3 - cancel <<'PY' || fault "an unfinished file was left"
import os, struct, sys, zlib
folder = sys.argv[1]
for name in os.listdir(folder):
    if not name.startswith("f_") or name.endswith(".lock"):
        assert name.startswith("morph") or name.endswith(".lock"), "stray file " + name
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

# 5. scontrol requeue of a running task (as after a node failure): its next
#    attempt renders only the frames the first did not finish, and both
#    attempts' logs are kept, each under its header.
rq=$(submit "$scene" --frames 0-15 --chunk 8 -o "$out/requeue/f_%02d.png" --size 480x360 --samples 2)
rq_manifest=$(grep -o "then job [0-9]*" submit.log | tail -1 | cut -d' ' -f3)
wait_until 60 test -e requeue/f_02.png || fault "task 0 wrote no frame"
scontrol requeue "${rq}_0"
wait_until 60 sh -c "[ \"\$(squeue -h -j ${rq}_0 -o %T)\" = PENDING ]" || fault "the requeued task is not pending"
kept=$(cd requeue && ls f_0[0-7].png | tr '\n' ' ')
# A requeued task waits two minutes to be eligible again; here it need not.
scontrol update "JobId=${rq}_0" StartTime=now
wait_jobs "$rq" "$rq_manifest"
[ "$(states "$rq")" = "2 COMPLETED" ] || fault "the requeued array: $(states "$rq")"
log=requeue/morph.logs/morph_f0-7
first=$(awk '/^== task 0 .* attempt 0,/ { on = 1; next } /^== / { on = 0 } on && /^wrote / { sub(/.*f_/, ""); printf "f_%s ", $0 }' "$log.out")
again=$(awk '/^== task 0 .* attempt 1,/ { on = 1; next } on && /^wrote / { sub(/.*f_/, ""); printf "f_%s ", $0 }' "$log.out")
[ "$first" = "$kept" ] || fault "the first attempt wrote '$first', but left '$kept'"
[ -n "$again" ] && [ "$(printf '%s' "$first$again" | tr ' ' '\n' | sort | tr '\n' ' ')" = "f_00.png f_01.png f_02.png f_03.png f_04.png f_05.png f_06.png f_07.png " ] ||
  fault "the second attempt wrote '$again' after '$first'"
grep -q '^tintaro-host render: cancelled at frame' "$log.err" && grep -q '^== task 0 .* attempt 1,' "$log.err" ||
  fault "the first attempt's log was not kept: $(cat "$log.err")"
"$host" render "$scene" --frames 0-15 --size 480x360 --samples 2 -j 6 -o "$out/serial/r_%02d.png" >/dev/null
for f in $(seq -w 0 15); do
  cmp -s "requeue/f_$f.png" "serial/r_$f.png" || fault "requeued frame $f differs from the serial one"
done
"$host" job verify requeue/morph.manifest >/dev/null || fault "verify after the requeue"

# 6. --throttle 2: never more than 2 of the 6 tasks running (per squeue);
#    a job with --dependency afterok on it starts once its last task has ended.
thr=$(submit "$scene" --frames 0-11 --chunk 2 -o "$out/throttle/f_%02d.png" --size 480x360 --samples 2 --throttle 2)
thr_manifest=$(grep -o "then job [0-9]*" submit.log | tail -1 | cut -d' ' -f3)
dep=$(submit "$scene" --frames 0-1 --chunk 1 -o "$out/after/f_%d.png" --size 64x48 --dependency "afterok:$thr")
dep_manifest=$(grep -o "then job [0-9]*" submit.log | tail -1 | cut -d' ' -f3)
most=0
while [ -n "$(squeue -h -j "$thr" -o %i 2>/dev/null)" ]; do
  running=$(squeue -h -j "$thr" -t RUNNING -o %i 2>/dev/null | wc -l)
  [ "$running" -le "$most" ] || most=$running
  [ -z "$(squeue -h -j "$dep" -t RUNNING -o %i 2>/dev/null)" ] || fault "the dependent job ran before its dependency ended"
  sleep 0.05
done
[ "$most" -eq 2 ] || fault "--throttle 2: at most $most tasks were running at once"
wait_jobs "$thr" "$thr_manifest" "$dep" "$dep_manifest"
[ "$(states "$thr")" = "6 COMPLETED" ] && [ "$(states "$dep")" = "2 COMPLETED" ] ||
  fault "throttled: $(states "$thr"); dependent: $(states "$dep")"
last_end=$(scontrol -o show job "$thr" | sed -n 's/.* EndTime=\([^ ]*\).*/\1/p' | sort | tail -1)
first_start=$(scontrol -o show job "$dep" | sed -n 's/.* StartTime=\([^ ]*\).*/\1/p' | sort | head -1)
[ ! "$first_start" \< "$last_end" ] || fault "the dependent job started at $first_start, before $last_end"

# 7. The allocation's cores: --cpus-per-task 4 runs 4 workers, and a script
#    written for -j 2 but submitted with sbatch --cpus-per-task=3 runs 3.
four=$(submit "$scene" --frames 0-7 --chunk 8 -o "$out/cpu4/f_%d.png" --size 480x360 --samples 2 --cpus-per-task 4)
"$host" job slurm "$scene" --frames 0-7 --chunk 8 -j 2 -o "$out/cpu3/f_%d.png" --size 480x360 --samples 2 \
  --script cpu3.sbatch
three=$(sbatch --parsable --cpus-per-task=3 cpu3.sbatch)
wait_until 60 sh -c "[ \"\$(ps -eo args | grep -c '^$host render .*$out/cpu4/')\" -ge 5 ]" || true
wait_until 60 sh -c "[ \"\$(ps -eo args | grep -c '^$host render .*$out/cpu3/')\" -ge 4 ]" || true
[ "$(workers "$out/cpu4")" -eq 4 ] || fault "--cpus-per-task 4: $(workers "$out/cpu4") workers"
[ "$(workers "$out/cpu3")" -eq 3 ] || fault "sbatch --cpus-per-task=3: $(workers "$out/cpu3") workers"
grep -q '^#SBATCH --cpus-per-task=2$' cpu3.sbatch || fault "-j 2 asks for $(grep cpus cpu3.sbatch)"
scancel "$four" "$three"
wait_jobs "$four" "$three"

checks_done "job slurm: as the serial render, on a real cluster"
