#!/bin/sh
# tintaro-host job without an engine: the OpenJD template read back against
# the structure the format requires and run by a small runner, the Slurm
# batch script run as its array tasks would run it (a requeued attempt, the
# allocation's cores, its logs), its requests, the lock of a pattern, the
# manifest and job verify, and refusals.
# Arguments: tintaro-host, examples folder, scratch folder.
set -eu
host=$1
examples=$2
out=$3
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
runner=$(cd "$(dirname "$0")" && pwd)/openjd_runner.py
scratch "$out"
cd "$out"
cp "$examples/morph.json" "$out/it's shot 1.json" # a blank and a quote, for the shell

# 1. The template: version, the parameters (the paths as PATH parameters,
#    the chunk bounded), a NONCONTIGUOUS chunked step whose command renders
#    the task's frames, host requirements, and a manifest step after it.
"$host" job openjd "it's shot 1.json" --frames 1-100:2,150 --chunk 5 -o "frames/f_%04d.png" \
  --size 64x48 --samples 2 -j 3 --mem 2G --resume --template job.json || fault "job openjd failed"
python3 - "$host" "$out" <<'PY' || fault "the template's structure"
import json, sys
host, out = sys.argv[1], sys.argv[2]
t = json.load(open(out + "/job.json"))
assert t["specificationVersion"] == "jobtemplate-2023-09", t["specificationVersion"]
assert t["name"] == "it_s_shot_1", t["name"]
params = {p["name"]: p for p in t["parameterDefinitions"]}
assert params["Frames"]["type"] == "STRING" and params["Frames"]["default"] == "1-99:2,150", params
chunk = params["ChunkSize"]
assert (chunk["type"], chunk["default"], chunk["minValue"], chunk["maxValue"]) == ("INT", 5, 1, 150), chunk
for name, kind, flow, value in [("SceneFile", "FILE", "IN", out + "/it's shot 1.json"),
                                ("OutputFolder", "DIRECTORY", "OUT", out + "/frames")]:
    p = params[name]
    assert (p["type"], p["objectType"], p["dataFlow"], p["default"]) == ("PATH", kind, flow, value), p
module = params["ModuleFile"]
assert module["type"] == "PATH" and module["dataFlow"] == "IN" and module["default"].endswith(".p"), module
render, manifest = t["steps"]
(param,) = render["parameterSpace"]["taskParameterDefinitions"]
assert param == {"name": "Frame", "type": "CHUNK[INT]", "range": "{{Param.Frames}}",
                 "chunks": {"defaultTaskCount": "{{Param.ChunkSize}}",
                            "rangeConstraint": "NONCONTIGUOUS"}}, param
assert "TASK_CHUNKING" in t.get("extensions", []), "chunks need the TASK_CHUNKING extension"
amounts = {a["name"]: a["min"] for a in render["hostRequirements"]["amounts"]}
assert amounts == {"amount.worker.vcpu": 3, "amount.worker.memory": 2048}, amounts
run = render["script"]["actions"]["onRun"]
assert run["command"] == host and host.startswith("/"), run["command"]
args = run["args"]
assert args[:2] == ["render", "{{Param.SceneFile}}"], args
def value(args, name):
    return args[args.index(name) + 1]
assert value(args, "--frames") == "{{Task.Param.Frame}}", args
assert value(args, "-o") == "{{Param.OutputFolder}}/f_%04d.png", args
assert value(args, "--module") == "{{Param.ModuleFile}}", args
assert (value(args, "--size"), value(args, "--samples"), value(args, "-j")) == ("64x48", "2", "3"), args
assert "--resume" in args, args
assert run["cancelation"]["mode"] == "NOTIFY_THEN_TERMINATE", run
assert manifest["dependencies"] == [{"dependsOn": "Render"}], manifest
margs = manifest["script"]["actions"]["onRun"]["args"]
assert margs[:2] == ["job", "manifest"] and value(margs, "--frames") == "{{Param.Frames}}", margs
assert value(margs, "--manifest") == "{{Param.OutputFolder}}/it_s_shot_1.manifest", margs
assert value(margs, "--size") == "64x48", margs
PY
# Without --mem, no memory requirement; -j 1 still asks for one vCPU.
"$host" job openjd --frames 0-3 -o f_%d.png >plain.json
python3 -c "import json,sys; a=json.load(open('plain.json'))['steps'][0]['hostRequirements']['amounts']; \
assert a == [{'name': 'amount.worker.vcpu', 'min': 1}], a" || fault "host requirements without --mem"

# 2. The runner renders a stepped frame list in NONCONTIGUOUS chunks of 4 (a
#    chunk spans the gap), the output folder mapped elsewhere as a farm maps
#    it, then the manifest step; every frame is the serial render's.
mkdir -p serial mapped
"$host" render "it's shot 1.json" --frames 0-21:3,30-34 --size 40x30 -o "serial/f_%02d.png" >/dev/null
"$host" job openjd "it's shot 1.json" --frames 0-21:3,30-34 --chunk 4 -o "unmapped/f_%02d.png" \
  --size 40x30 --template stepped.json >said
[ "$(cat said)" = "wrote stepped.json" ] || fault "--template is not announced: $(cat said)"
python3 "$runner" stepped.json --map "$out/unmapped=$out/mapped" >runner.log || fault "runner: $(cat runner.log)"
[ "$(tr '\n' ' ' <runner.log)" = "Render 0-9:3 exit 0 Render 12-21:3 exit 0 Render 30-33 exit 0 Render 34 exit 0 Manifest - exit 0 " ] ||
  fault "the runner's tasks: $(cat runner.log)"
for f in 00 03 06 09 12 15 18 21 30 31 32 33 34; do
  cmp -s "mapped/f_$f.png" "serial/f_$f.png" || fault "frame $f of the runner differs from the serial one"
done
[ ! -e unmapped ] || fault "a task wrote to the unmapped folder"
[ "$(grep -vc '^#' mapped/it_s_shot_1.manifest)" -eq 13 ] || fault "the runner's manifest"
status=0
python3 "$runner" stepped.json ChunkSize=151 2>err >/dev/null || status=$?
[ $status -eq 3 ] && grep -q 'ChunkSize=151 outside 1..150' err || fault "ChunkSize 151: exit $status"

# 3. The batch script: one array task per chunk; each task, run as Slurm
#    runs it, renders its own frames as a serial render does and appends to
#    its logs (in NAME.logs beside the frames, made when the script is
#    written) under a header per attempt; a requeued attempt renders only
#    the frames still missing.
"$host" job slurm "it's shot 1.json" --frames 0-9 --chunk 4 -o "frames/f_%02d.png" --size 40x30 \
  --script job.sbatch >said || fault "job slurm failed"
[ "$(cat said)" = "wrote job.sbatch" ] || fault "--script is not announced: $(cat said)"
logs=$out/frames/it_s_shot_1.logs
[ -d "$logs" ] || fault "the log folder was not made with the script"
grep -q '^#SBATCH --array=0-2$' job.sbatch || fault "array line: $(grep array job.sbatch)"
grep -q "^#SBATCH --output=$logs/it_s_shot_1_%A_%a.slurm.log\$" job.sbatch || fault "output line"
grep -q '^#SBATCH --open-mode=append$' job.sbatch || fault "no append"
grep -q '^#SBATCH --requeue$' job.sbatch || fault "no requeue"
# -j 1 and chunks of 4: one CPU; a one-frame chunk keeps -j for its tiles.
grep -q '^#SBATCH --cpus-per-task=1$' job.sbatch || fault "cpus: $(grep cpus job.sbatch)"
sh -n job.sbatch || fault "the script does not parse"
"$host" render "it's shot 1.json" --frames 0-9 --size 40x30 -o "serial/f_%02d.png" >/dev/null
for task in 2 0 1; do
  (cd / && SLURM_ARRAY_TASK_ID=$task SLURM_ARRAY_JOB_ID=77 sh "$out/job.sbatch") || fault "task $task failed"
done
for f in 00 01 02 03 04 05 06 07 08 09; do
  cmp -s "frames/f_$f.png" "serial/f_$f.png" || fault "frame $f of the tasks differs from the serial one"
done
[ "$(grep -c '^wrote ' "$logs/it_s_shot_1_f0-3.out") $(grep -c '^wrote ' "$logs/it_s_shot_1_f8-9.out")" = "4 2" ] ||
  fault "the chunks' logs: $(ls "$logs")"
head -1 "$logs/it_s_shot_1_f4-7.err" | grep -q "^== task 1 of job 77, attempt 0, host $(uname -n), frames 4-7, " ||
  fault "the first header: $(head -1 "$logs/it_s_shot_1_f4-7.err")"
rm frames/f_05.png
echo "the first attempt's last words" >>"$logs/it_s_shot_1_f4-7.err"
(cd / && SLURM_ARRAY_TASK_ID=1 SLURM_ARRAY_JOB_ID=77 SLURM_RESTART_COUNT=1 SLURM_CPUS_PER_TASK=2 \
  sh "$out/job.sbatch") || fault "the requeued task failed"
[ "$(grep '^wrote ' "$logs/it_s_shot_1_f4-7.out" | sed -n '5,$p' | sed 's/.*f_//')" = "05.png" ] ||
  fault "the requeued task wrote: $(cat "$logs/it_s_shot_1_f4-7.out")"
cmp -s frames/f_05.png serial/f_05.png || fault "the requeued frame differs from the serial one"
grep -q "the first attempt's last words" "$logs/it_s_shot_1_f4-7.err" || fault "the first log was lost"
grep -q '^== task 1 of job 77, attempt 1, ' "$logs/it_s_shot_1_f4-7.out" || fault "no header of attempt 1"
status=0
SLURM_ARRAY_TASK_ID=3 sh job.sbatch 2>/dev/null || status=$?
[ $status -eq 2 ] || fault "a task beyond the array: exit $status"

# 4. Requests: each an #SBATCH line of the array; the throttle on the array
#    line only; where it applies, the final step's too. 'sh SCRIPT submit'
#    submits the array, then the final step after it (a stand-in sbatch).
"$host" job slurm --frames 0-29 --chunk 10 -o "req/f_%02d.png" -j 8 --time 1-02:00 \
  --partition gpu --account shots --qos high --mem 4G --gres gpu:1 --exclusive \
  --dependency afterok:41 --throttle 2 --mail-user a@b.c --mail-type END --no-requeue \
  --sbatch-arg=--constraint=avx2 --sbatch-arg --reservation=r1 --script req.sbatch ||
  fault "job slurm with requests"
for line in "--array=0-2%2" "--cpus-per-task=8" "--time=1-02:00" "--partition=gpu" \
  "--account=shots" "--qos=high" "--mem=4G" "--gres=gpu:1" "--exclusive" "--dependency=afterok:41" \
  "--mail-user=a@b.c" "--mail-type=END" "--no-requeue" "--constraint=avx2" "--reservation=r1"; do
  grep -qx -- "#SBATCH $line" req.sbatch || fault "no line #SBATCH $line"
done
grep -q '^#SBATCH --requeue' req.sbatch && fault "--requeue beside --no-requeue"
mkdir -p bin
cat >bin/sbatch <<'SH'
#!/bin/sh
# A stand-in: records its arguments, one per line, and answers with a job id.
n=$(($(ls "$SBATCH_LOG" 2>/dev/null | wc -l) + 100))
mkdir -p "$SBATCH_LOG" && printf '%s\n' "$@" >"$SBATCH_LOG/$n"
echo "$n;tintaro"
SH
chmod +x bin/sbatch
PATH=$out/bin:$PATH SBATCH_LOG=$out/sbatch.calls sh req.sbatch submit >submitted || fault "sh req.sbatch submit"
[ "$(cat submitted)" = 100 ] || fault "submit printed $(cat submitted)"
grep -qx -- "--dependency=afterok:100" sbatch.calls/101 && grep -qx -- "--partition=gpu" sbatch.calls/101 &&
  grep -qx -- "--mail-type=END" sbatch.calls/101 && grep -q -- "^--wrap=.* job manifest --frames 0-29 " sbatch.calls/101 ||
  fault "the final step: $(cat sbatch.calls/101)"
! grep -q -- "--gres\|--mem\|--dependency=afterok:41\|%2" sbatch.calls/101 || fault "render requests on the final step"
# -j 4, --chunk 2: 2 CPUs; --chunk 1: 4, for the tiles.
for case in "2 2" "1 4"; do
  set -- $case
  "$host" job slurm --frames 0-9 --chunk "$1" -j 4 -o "c/f_%d.png" >c.sbatch
  grep -qx "#SBATCH --cpus-per-task=$2" c.sbatch || fault "chunk $1 -j 4: $(grep cpus c.sbatch)"
done

# 5. One job per pattern: --submit refuses while the lock's job is still
#    queued (a stand-in squeue says so), unless --force; a finished one frees it.
cat >bin/squeue <<'SH'
#!/bin/sh
# A stand-in: the jobs in $SQUEUE_LIVE are queued, and job 7.
[ "$*" = "-h -o %F" ] || exit 9
for id in 7 $SQUEUE_LIVE; do echo "$id"; done
SH
chmod +x bin/squeue
lockrun() {
  PATH=$out/bin:$PATH SBATCH_LOG=$out/lock.calls SQUEUE_LIVE=$1 "$host" job slurm --frames 0-5 --chunk 3 \
    -o "$out/locked/f_%d.png" --size 8x6 --submit ${2:-}
}
lockrun "" >first 2>err || fault "the first submit: $(cat err)"
[ "$(grep -v '^#' locked/f_%d.png.lock | tr '\n' ' ')" = "100 101 " ] || fault "the lock: $(cat locked/f_%d.png.lock)"
grep -q 'job array 100 (2 tasks), then job 101 writes' err || fault "$(cat err)"
status=0
lockrun "100" >/dev/null 2>err || status=$?
[ $status -eq 1 ] && grep -q "job 100 still renders .*; wait for it, scancel it, or give --force" err ||
  fault "a second submit: exit $status, $(cat err)"
[ "$(ls lock.calls | wc -l)" -eq 2 ] || fault "a refused submit called sbatch"
lockrun "101" --force >/dev/null 2>&1 || fault "--force"
lockrun "" >/dev/null 2>&1 || fault "a submit after the jobs ended"
PATH=$out/bin:$PATH SBATCH_LOG=$out/lock.calls "$host" job slurm --frames 0 -o "$out/one/f.png" --size 8x6 \
  --submit 2>err >/dev/null || fault "one task"
grep -q '(1 task), then' err || fault "one task said: $(cat err)"

# 6. A frames' folder with '%%': the frames, logs and manifest all in pct%x.
"$host" job slurm --frames 0-1 --chunk 1 -o "pct%%x/f_%d.png" --size 8x6 --script pct.sbatch || fault "pct"
[ -d "pct%x/demo.logs" ] && [ ! -e "pct%%x" ] || fault "the %% folder: $(ls)"
grep -q 'manifest pct%x/demo.manifest\|--manifest '"$out"'/pct%x/demo.manifest' pct.sbatch || fault "manifest path"
SLURM_ARRAY_TASK_ID=1 sh pct.sbatch || fault "the %% task"
[ -s "pct%x/f_1.png" ] && [ -s "pct%x/demo.logs/demo_f1.out" ] || fault "the %% task's files: $(ls -R "pct%x")"

# 7. The manifest: bytes, size and SHA-256 a frame; job verify against it.
"$host" job manifest --frames 0-9 -o "frames/f_%02d.png" --size 40x30 --manifest m.txt >/dev/null ||
  fault "manifest of whole frames"
sum=$(sha256sum frames/f_03.png | cut -d' ' -f1)
[ "$(grep -vc '^#' m.txt)" -eq 10 ] &&
  grep -q "^3	$(wc -c <frames/f_03.png)	$out/frames/f_03.png	40x30	$sum\$" m.txt || fault "manifest: $(cat m.txt)"
"$host" job verify m.txt >verified || fault "verify of whole frames"
grep -q '^verified 10 frames against m.txt$' verified || fault "$(cat verified)"
cp frames/f_07.png f7.keep
python3 -c "import sys; p=sys.argv[1]; d=bytearray(open(p,'rb').read()); d[200]^=1; open(p,'wb').write(d)" frames/f_07.png
head -c 100 serial/f_04.png >frames/f_04.png
printf x >frames/.tintaro-a1b2c3.tmp
status=0
"$host" job verify m.txt 2>err || status=$?
[ $status -eq 1 ] && grep -q '^tintaro-host job verify: frame 4: .*f_04.png: 100 bytes, not ' err &&
  grep -q '^tintaro-host job verify: frame 7: .*f_07.png: its SHA-256 differs$' err &&
  grep -q '2 of 10 frames do not match .m.txt.: 4,7$' err &&
  grep -q 'f_04.png\|frames/.tintaro-a1b2c3.tmp is left from a write that was cut short (1 bytes)' err ||
  fault "verify of a flipped byte: exit $status, $(cat err)"
cp f7.keep frames/f_07.png
rm frames/f_08.png
status=0
"$host" job manifest --frames 0-9 -o "frames/f_%02d.png" --size 40x30 --manifest m2.txt 2>err || status=$?
[ $status -eq 1 ] && [ ! -e m2.txt ] || fault "a manifest with frames missing: exit $status"
grep -q '2 of 10 frames are missing or unfinished: 4,8; no manifest written' err || fault "$(cat err)"
grep -q 'tintaro-a1b2c3.tmp is left from a write' err || fault "no stale temporary reported: $(cat err)"
for manifest in "3	10	f.png" "x	10	f.png	4x4	$sum" "3	10	f.png	4x	$sum" "3	10	f.png	4x4	abc" "3	10"; do
  printf '# a manifest\n%s\n' "$manifest" >bad.manifest
  status=0
  "$host" job verify bad.manifest 2>err || status=$?
  [ $status -eq 2 ] && grep -q "bad.manifest: line 2: " err || fault "verify of '$manifest': exit $status, $(cat err)"
done
printf '# no frames\n' >empty.manifest
status=0
"$host" job verify empty.manifest 2>err || status=$?
[ $status -eq 2 ] && grep -q "lists no frames" err || fault "an empty manifest: exit $status"
status=0
"$host" job manifest --frames 0-9 -o "frames/f_%02d.png" --manifest m3.txt 2>err || status=$?
[ $status -eq 2 ] && grep -q -- "--size is needed" err || fault "a manifest without --size: exit $status"

# 8. Refusals, exit 2 and nothing written: what a job file cannot hold, or a
#    job that could not run.
printf '{"surfaces": [' >bad.json
nl='
'
long=$(printf 'n%.0s' $(seq 129))
# A scene path of over 2,000 characters, which the template's description names.
longscene=$out
for c in d e f g h i j k l m; do longscene=$longscene/$(printf "$c%.0s" $(seq 200)); done
mkdir -p "$longscene" && cp "$examples/morph.json" "$longscene/s.json"
for args in "slurm bad.json --frames 0-3 -o f_%d.png" \
  "slurm missing.json --frames 0-3 -o f_%d.png" \
  "slurm --frames 0-3" \
  "slurm -o f_%d.png" \
  "slurm --frames 0-3 -o f.png" \
  "slurm --frames 0-2000 --chunk 2 -o f_%d.png" \
  "slurm --frames 0-3 -o f_%d.png --name a/b" \
  "slurm --frames 0-3 -o f_%d.png --chunk 0" \
  "slurm --frames 0-3 -o f_%d.png --time 1:2:3:4" \
  "slurm --frames 0-3 -o f_%d.png --mem 4X" \
  "slurm --frames 0-3 -o f_%d.png --throttle 0" \
  "slurm --frames 0-3 -o f_%d.png --sbatch-arg constraint=x" \
  "slurm --frames 0-3 -o f_%d.png --logs two_words/x --partition a'b" \
  "openjd --frames 0-3 -o f_%d.png --chunk 151" \
  "openjd --frames 0-3 -o f_%d.png --name $long" \
  "openjd $longscene/s.json --frames 0-3 -o f_%d.png" \
  "openjd --frames 0-3 -o f_%d.png --throttle 2" \
  "openjd --frames 0-3 -o f_%d.png --submit" \
  "manifest --frames 0-3 -o f_%d.png --size 8x6 --manifest m --partition p"; do
  status=0
  # shellcheck disable=SC2086
  "$host" job $args --script refused.sbatch 2>err >/dev/null || status=$?
  case $args in slurm*) ;; *)
    status=0
    # shellcheck disable=SC2086
    "$host" job $args 2>err >refused.out || status=$?
    [ -s refused.out ] && fault "job $args: wrote $(head -c 100 refused.out)"
    ;;
  esac
  [ $status -eq 2 ] && [ ! -e refused.sbatch ] || fault "job $args: exit $status"
  [ "$(wc -l <err)" -ge 1 ] || fault "job $args: no reason given"
done
status=0
"$host" job slurm --frames 0-3 -o f_%d.png --sbatch-arg "--comment=a${nl}#SBATCH --x" 2>err >/dev/null || status=$?
[ $status -eq 2 ] && grep -q 'line break' err || fault "a line break in --sbatch-arg: exit $status"
mkdir -p "odd${nl}dir"
status=0
"$host" job openjd --frames 0-3 -o "odd${nl}dir/f_%d.png" --template refused.json 2>err || status=$?
[ $status -eq 2 ] && [ ! -e refused.json ] || fault "a line break in the output: exit $status"
status=0
"$host" job slurm --frames 0-3 -o "two words/f_%d.png" 2>err >/dev/null || status=$?
[ $status -eq 2 ] && grep -q '#SBATCH line cannot hold' err || fault "a blank in the log folder: exit $status"
# With --logs elsewhere, frames in a folder with a blank are fine.
"$host" job slurm --frames 0-3 -o "two words/f_%d.png" --logs logs2 >/dev/null || fault "--logs beside a blank"
[ -d logs2 ] || fault "--logs not made"

checks_done "job files: as the engines read them"
