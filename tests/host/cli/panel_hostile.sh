#!/bin/sh
# tintaro-host panel against a world that changes under it and against bad
# scripts and outputs: a file changed, deleted or saved by a second panel
# while the panel is open is not written over (the edits go to a recovery
# file), a read-only target and bad --render or --snapshot paths are said
# before the panel opens, a snapshot that fails keeps the OK, a script is
# read as hostile input, and a scripted Save that failed is not a success.
#
# A session is held open at a known step by a "snapshot" step into a FIFO:
# writing the picture waits until this script reads the FIFO, so the change
# made elsewhere lands between two steps, with no sleeping.
# Arguments: tintaro-host, the examples folder, a scratch folder.
set -u
host=$1
examples=$2
out=$3
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
scratch "$out"
cd "$out" || exit 1
tries=0

# expect CODE PATTERN COMMAND...: exit code CODE and PATTERN on stderr.
expect() {
  code=$1
  pattern=$2
  shift 2
  tries=$((tries + 1))
  timeout 30 "$@" >stdout 2>stderr
  got=$?
  if [ "$got" -ne "$code" ] || ! grep -q -- "$pattern" stderr; then
    fault "exit $got (expected $code, '$pattern'): $*"
    head -c 400 stderr
  fi
}

# The composite mode of the first channel in a scene's Normal surface, or in a preset.
mode_of() {
  case "$1" in
    *.json) cat "$1" ;;
    *) "$host" preset to-json "$1" ;;
  esac | python3 -c '
import json, sys
data = json.load(sys.stdin)
if "surfaces" in data:
    data = next(s for s in data["surfaces"] if s["name"] == "Normal")["shader"]["settings"]
print(data["channels"][0].get("mode", "Normal"))'
}

printf 'click "Composite Mode" item 1\nok\n' >multiply.txt
printf 'click "Composite Mode" item 2\nok\n' >screen.txt
# Held open after the edit: at hold1 until it is read, then at hold2.
printf 'click "Composite Mode" item 1\nsnapshot hold1\nsnapshot hold2\nok\n' >held.txt

# start_held ARGS...: a panel session on the held script, in the background.
start_held() {
  rm -f hold1 hold2 hold2.go
  mkfifo hold1 hold2
  fifo_reader hold1 hold1.png
  fifo_reader hold2 hold2.png hold2.go
  timeout 60 "$host" panel "$@" --script held.txt >held.out 2>held.err &
  held=$!
  wait_until 30 test -e hold1.reached || fault "the held session did not reach its first step"
}
# finish_held: lets the held session go on to its OK; sets held_code.
finish_held() {
  wait_until 30 test -e hold2.reached || fault "the held session did not reach its second step"
  touch hold2.go
  wait "$held"
  held_code=$?
  tries=$((tries + 1))
}

# 1. A scene edited elsewhere while the panel is open is not written over.
cp "$examples/composite_modes.json" scene.json
start_held scene.json --surface Normal
python3 - scene.json <<'PY'
import json, sys
scene = json.load(open(sys.argv[1]))
scene["ambient"] = 0.125
json.dump(scene, open(sys.argv[1], "w"), indent=2)
PY
cp scene.json edited_elsewhere.json
finish_held
[ "$held_code" -eq 1 ] || fault "a scene edited meanwhile: exit $held_code"
grep -q "scene.json: changed since it was read; not written; the edited settings are in 'scene.recovered.json'" held.err ||
  fault "a scene edited meanwhile: $(cat held.err)"
cmp -s scene.json edited_elsewhere.json || fault "the edit made elsewhere was written over"
[ "$(mode_of scene.recovered.json)" = Multiply ] || fault "the recovery file lacks the panel's edit"
grep -q '"ambient": 0.125' scene.recovered.json && fault "the recovery holds the other edit, not the scene as read"
"$host" render scene.recovered.json --size 8x8 -o recovered.png >/dev/null || fault "the recovery file does not render"

# A second recovery does not write over the first.
start_held scene.json --surface Normal
echo '{}' >>scene.json
finish_held
grep -q "the edited settings are in 'scene.recovered-2.json'" held.err || fault "second recovery: $(cat held.err)"
[ "$(mode_of scene.recovered.json)" = Multiply ] || fault "the first recovery was written over"

# 2. A scene deleted meanwhile is not made again.
cp "$examples/composite_modes.json" gone.json
start_held gone.json --surface Normal
rm gone.json
finish_held
[ "$held_code" -eq 1 ] || fault "a scene deleted meanwhile: exit $held_code"
grep -q "gone.json: gone since it was read; not written; the edited settings are in 'gone.recovered.json'" held.err ||
  fault "a scene deleted meanwhile: $(cat held.err)"
[ ! -e gone.json ] || fault "the deleted scene was made again"
[ "$(mode_of gone.recovered.json)" = Multiply ] || fault "no recovery of the deleted scene"

# A file put in the deleted one's place is no more written over.
cp "$examples/composite_modes.json" swapped.json
start_held swapped.json --surface Normal
cp swapped.json other.json && mv other.json swapped.json # same bytes, another file
finish_held
[ "$held_code" -eq 1 ] && grep -q "changed since it was read" held.err || fault "a replaced scene: $(cat held.err)"

# 3. Two panels on one preset: the second OK does not undo the first.
cp "$examples/presets/sunset.tnx" shared.tnx
start_held shared.tnx
"$host" panel shared.tnx --script screen.txt >/dev/null 2>second.err || fault "the second panel: $(cat second.err)"
cp shared.tnx after_second.tnx
finish_held
[ "$held_code" -eq 1 ] || fault "the first panel's late OK: exit $held_code"
grep -q "shared.tnx: changed since it was read; not written; the edited settings are in 'shared.recovered.tnx'" held.err ||
  fault "two panels: $(cat held.err)"
cmp -s shared.tnx after_second.tnx || fault "the late OK undid the other panel's"
[ "$(mode_of shared.tnx)" = Screen ] || fault "the other panel's edit is not there"
[ "$(mode_of shared.recovered.tnx)" = Multiply ] || fault "the recovery preset lacks the late edit"
"$host" preset show shared.recovered.tnx >/dev/null || fault "the recovery preset does not read"
# The same through a scene that names the preset.
mkdir -p presets
cp "$examples/preset_scene.json" preset_scene.json
cp "$examples/presets/sunset.tnx" presets/sunset.tnx
start_held preset_scene.json --surface sunset
"$host" panel presets/sunset.tnx --script screen.txt >/dev/null 2>&1 || fault "the preset's own panel"
finish_held
[ "$held_code" -eq 1 ] && grep -q "presets/sunset.tnx: changed since it was read" held.err ||
  fault "a named preset saved meanwhile: $(cat held.err)"
[ -e presets/sunset.recovered.tnx ] || fault "no recovery beside the named preset"
# Untouched meanwhile, the held session writes as before.
cp "$examples/presets/sunset.tnx" quiet.tnx
start_held quiet.tnx
finish_held
[ "$held_code" -eq 0 ] && [ "$(mode_of quiet.tnx)" = Multiply ] || fault "an unchanged preset was not written: $(cat held.err)"
[ ! -e quiet.recovered.tnx ] || fault "a recovery file without cause"

# 4. A read-only target is said before the panel opens (no step runs).
cp "$examples/presets/sunset.tnx" locked.tnx
chmod 444 locked.tnx
printf 'snapshot opened.png\nok\n' >opened.txt
expect 1 "cannot write 'locked.tnx': the file is read-only; the panel was not opened" \
  "$host" panel locked.tnx --script opened.txt
cp "$examples/composite_modes.json" locked.json
chmod 444 locked.json
expect 1 "cannot write 'locked.json': the file is read-only" "$host" panel locked.json --surface Normal --script opened.txt
mkdir -p lockedfolder && cp "$examples/presets/sunset.tnx" lockedfolder/p.tnx
chmod 555 lockedfolder
if [ "$(id -u)" -ne 0 ]; then
  expect 1 "its folder 'lockedfolder' is not writable" "$host" panel lockedfolder/p.tnx --script opened.txt
fi
chmod 755 lockedfolder
[ ! -e opened.png ] || fault "a panel opened on a read-only target"

# 5. --render and --snapshot are checked before the panel opens, naming this command.
cp "$examples/composite_modes.json" r.json
cp r.json r_before.json
for bad in out.jpg out.PNG.txt png; do
  expect 2 "^tintaro-host panel: --render: output '$bad' must end in .png" \
    "$host" panel r.json --surface Normal --script opened.txt --render "$bad"
done
expect 1 "^tintaro-host panel: --render: cannot write 'nowhere/out.png': No such file or directory" \
  "$host" panel r.json --surface Normal --script opened.txt --render nowhere/out.png
mkdir -p folder.png
expect 1 "^tintaro-host panel: --render: cannot write 'folder.png': Is a directory" \
  "$host" panel r.json --surface Normal --script opened.txt --render folder.png
expect 1 "^tintaro-host panel: --snapshot: cannot write 'nowhere/panel.png': No such file or directory" \
  "$host" panel r.json --surface Normal --script opened.txt --snapshot nowhere/panel.png
expect 1 "^tintaro-host panel: --snapshot: cannot write 'folder.png': Is a directory" \
  "$host" panel r.json --surface Normal --script opened.txt --snapshot folder.png
cmp -s r.json r_before.json || fault "a refused --render or --snapshot wrote the scene"
[ ! -e opened.png ] || fault "the panel opened before a bad output was refused"

# 6. A snapshot that fails as the panel closes does not throw the OK away.
if [ -w /dev/full ]; then
  expect 1 "^tintaro-host panel: --snapshot: cannot write '/dev/full': No space left on device (the settings were written)" \
    "$host" panel r.json --surface Normal --script multiply.txt --snapshot /dev/full
  grep -q "^wrote r.json" stdout || fault "the settings were not said to be written"
  [ "$(mode_of r.json)" = Multiply ] || fault "a failed snapshot threw the OK away"
fi

# 7. The script is hostile input: not a regular file, too large, long tokens.
cp "$examples/presets/sunset.tnx" p.tnx
mkfifo script.fifo
mkdir -p script.folder
truncate -s 1G zeros.txt # a copy of /dev/zero, without the disk
for bad in script.fifo script.folder /dev/zero; do
  expect 2 "^tintaro-host panel: $bad: cannot read the file (not a regular file)" "$host" panel p.tnx --script "$bad"
done
expect 2 "^tintaro-host panel: zeros.txt: cannot read the file (larger than 16 MiB)" "$host" panel p.tnx --script zeros.txt
expect 2 "^tintaro-host panel: missing.txt: cannot read the file (No such file or directory)" "$host" panel p.tnx --script missing.txt
long=$(head -c 1000000 /dev/zero | tr '\0' x)
for line in "$long" "click 1 2 $long" "click \"$long\"" "click \"Composite Mode\" item 90 $long"; do
  printf '%s\nok\n' "$line" >long.txt
  tries=$((tries + 1))
  timeout 30 "$host" panel p.tnx --script long.txt >/dev/null 2>stderr
  got=$?
  # One short line from the command (a sanitizer build may add its summary below).
  [ "$got" -ne 0 ] && [ "$(grep -c '^tintaro-host' stderr)" -eq 1 ] &&
    [ "$(head -n 1 stderr | wc -c)" -lt 512 ] && [ "$(wc -L <stderr)" -lt 512 ] &&
    head -n 1 stderr | grep -q "long.txt:1: .*xxx\.\.\." || fault "a long token (exit $got): $(head -c 300 stderr)"
done
cmp -s p.tnx "$examples/presets/sunset.tnx" || fault "a refused script changed the preset"

# 8. A scripted Save that failed is not a success, on Cancel or on OK.
cp "$examples/presets/sunset.tnx" s.tnx
# The second ok closes the message box that says the Save failed.
save='click "Save"\nclick "Path"\ntype "nowhere/saved.tnx"\nok\nok\n'
printf "${save}cancel\n" >save_cancel.txt
expect 1 "the module reported an error during the scripted session" "$host" panel s.tnx --script save_cancel.txt
grep -q "the preset was not saved" stderr || fault "the module's reason is not shown: $(cat stderr)"
printf "click \"Composite Mode\" item 1\n${save}ok\n" >save_ok.txt
expect 1 "the module reported an error during the scripted session" "$host" panel s.tnx --script save_ok.txt
[ "$(mode_of s.tnx)" = Multiply ] || fault "the OK after a failed Save was not written"
printf 'click "Save"\nclick "Path"\ntype "saved.tnx"\nok\ncancel\n' >save_good.txt
"$host" panel s.tnx --script save_good.txt >/dev/null 2>stderr || fault "a good Save: $(cat stderr)"
[ -s saved.tnx ] || fault "the good Save wrote nothing"

no_strays=$(find . -name '.tintaro-*')
[ -z "$no_strays" ] || fault "temporary files left: $no_strays"
echo "panel_hostile: $tries bad inputs and races tried"
checks_done "PASS: tintaro-host panel against changes and bad input"
