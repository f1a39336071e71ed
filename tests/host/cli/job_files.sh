#!/bin/sh
# tintaro-host job without an engine: the OpenJD template read back against
# the structure the format requires, the Slurm batch script run as its array
# tasks would run it, the manifest step, and refusals.
# Arguments: tintaro-host, examples folder, scratch folder.
set -eu
host=$1
examples=$2
out=$3
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
scratch "$out"
cd "$out"
cp "$examples/morph.json" "$out/it's shot 1.json" # a blank and a quote, for the shell

# 1. The template: version, the Frames parameter, one chunked step whose
#    command renders the task's frames with absolute paths and the options.
"$host" job openjd "it's shot 1.json" --frames 1-100:2,150 --chunk 5 -o "frames/f_%04d.png" \
  --size 64x48 --samples 2 -j 3 --resume --template job.json || fault "job openjd failed"
python3 - "$host" "$out" <<'PY' || fault "the template's structure"
import json, sys
host, out = sys.argv[1], sys.argv[2]
t = json.load(open(out + "/job.json"))
assert t["specificationVersion"] == "jobtemplate-2023-09", t["specificationVersion"]
assert t["name"] == "it_s_shot_1", t["name"]
(frames,) = t["parameterDefinitions"]
assert frames["name"] == "Frames" and frames["type"] == "STRING", frames
assert frames["default"] == "1-99:2,150", frames
(step,) = t["steps"]
(param,) = step["parameterSpace"]["taskParameterDefinitions"]
assert param == {"name": "Frame", "type": "CHUNK[INT]", "range": "{{Param.Frames}}",
                 "chunks": {"defaultTaskCount": 5, "rangeConstraint": "CONTIGUOUS"}}, param
assert "TASK_CHUNKING" in t.get("extensions", []), "chunks need the TASK_CHUNKING extension"
run = step["script"]["actions"]["onRun"]
assert run["command"] == host and host.startswith("/"), run["command"]
args = run["args"]
assert args[0] == "render" and args[1] == out + "/it's shot 1.json", args
def value(name):
    return args[args.index(name) + 1]
assert value("--frames") == "{{Task.Param.Frame}}", args
assert value("-o") == out + "/frames/f_%04d.png", args
assert value("--module").startswith("/") and value("--module").endswith(".p"), args
assert (value("--size"), value("--samples"), value("-j")) == ("64x48", "2", "3"), args
assert "--resume" in args, args
assert run["cancelation"]["mode"] == "NOTIFY_THEN_TERMINATE", run
assert run["cancelation"]["notifyPeriodInSeconds"] > 0, run
PY

# 2. The batch script: one array task per chunk; each task, run as Slurm
#    runs it, renders its own frames as a serial render does.
"$host" job slurm "it's shot 1.json" --frames 0-9 --chunk 4 -o "frames/f_%02d.png" --size 40x30 \
  --script job.sbatch || fault "job slurm failed"
grep -q '^#SBATCH --array=0-2$' job.sbatch || fault "array line: $(grep array job.sbatch)"
grep -q "^#SBATCH --output=$out/frames/it_s_shot_1_%A_%a.out\$" job.sbatch || fault "output line"
grep -q "^#SBATCH --error=$out/frames/it_s_shot_1_%A_%a.err\$" job.sbatch || fault "error line"
grep -q "afterok" job.sbatch || fault "no dependent step named"
sh -n job.sbatch || fault "the script does not parse"
mkdir -p frames serial
"$host" render "it's shot 1.json" --frames 0-9 --size 40x30 -o "serial/f_%02d.png" >/dev/null
for task in 2 0 1; do
  (cd / && SLURM_ARRAY_TASK_ID=$task sh "$out/job.sbatch" >"$out/task$task.out") ||
    fault "task $task failed"
done
for f in 00 01 02 03 04 05 06 07 08 09; do
  cmp -s "frames/f_$f.png" "serial/f_$f.png" || fault "frame $f of the tasks differs from the serial one"
done
[ "$(grep -c '^wrote ' task0.out) $(grep -c '^wrote ' task2.out)" = "4 2" ] || fault "the chunks' sizes"
status=0
SLURM_ARRAY_TASK_ID=3 sh job.sbatch 2>/dev/null || status=$?
[ $status -eq 2 ] || fault "a task beyond the array: exit $status"

# 3. The final step: a manifest of whole frames, or exit 1 and none.
"$host" job manifest --frames 0-9 -o "frames/f_%02d.png" --size 40x30 --manifest m.txt >/dev/null ||
  fault "manifest of whole frames"
[ "$(grep -vc '^#' m.txt)" -eq 10 ] && grep -q "^3	[0-9]*	$out/frames/f_03.png\$" m.txt ||
  fault "manifest: $(cat m.txt)"
head -c 100 serial/f_04.png >frames/f_04.png
rm frames/f_08.png
status=0
"$host" job manifest --frames 0-9 -o "frames/f_%02d.png" --size 40x30 --manifest m2.txt 2>err || status=$?
[ $status -eq 1 ] && [ ! -e m2.txt ] || fault "a manifest with frames missing: exit $status"
grep -q '2 of 10 frames are missing or unfinished: 4,8; no manifest written' err || fault "$(cat err)"

# 4. Refusals, exit 2 and nothing written: what a job file cannot hold, or a
#    job that could not run.
printf '{"surfaces": [' >bad.json
nl='
'
for args in "bad.json --frames 0-3 -o f_%d.png" \
  "missing.json --frames 0-3 -o f_%d.png" \
  "--frames 0-3" \
  "-o f_%d.png" \
  "--frames 0-3 -o f.png" \
  "--frames 0-2000 --chunk 2 -o f_%d.png" \
  "--frames 0-3 -o f_%d.png --name a/b" \
  "--frames 0-3 -o f_%d.png --chunk 0"; do
  status=0
  # shellcheck disable=SC2086
  "$host" job slurm $args --script refused.sbatch 2>err || status=$?
  [ $status -eq 2 ] && [ ! -e refused.sbatch ] || fault "job slurm $args: exit $status"
  [ "$(wc -l <err)" -ge 1 ] || fault "job slurm $args: no reason given"
done
mkdir -p "odd${nl}dir"
status=0
"$host" job openjd --frames 0-3 -o "odd${nl}dir/f_%d.png" --template refused.json 2>err || status=$?
[ $status -eq 2 ] && [ ! -e refused.json ] || fault "a line break in the output: exit $status"
mkdir -p "two words"
status=0
"$host" job slurm --frames 0-3 -o "two words/f_%d.png" 2>err >/dev/null || status=$?
[ $status -eq 2 ] && grep -q '#SBATCH line cannot hold' err || fault "a blank in the log folder: exit $status"
status=0
"$host" job openjd --frames 0-3 -o f_%d.png --submit 2>/dev/null || status=$?
[ $status -eq 2 ] || fault "--submit to openjd: exit $status"

checks_done "job files: as the engines read them"
