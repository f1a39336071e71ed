#!/bin/sh
# Undo replays the session on a fresh copy of the panel, and the preview's
# worker runs a copy of it: neither may repeat the panel's file actions. A
# session Loads side.tnx, adds a key, Saves over side.tnx, adds a key and
# toggles Dynamic Morph, then undoes the toggle. The replay's Load must give
# the bytes read the first time (side.tnx has changed by then: the Save
# wrote it), and only the user's Save writes side.tnx, once.
# Arguments: tintaro-host, the examples folder, a scratch folder.
set -u
host=$1
examples=$2
out=$3
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
scratch "$out"
# The replays' private copies go here, to be seen gone at the end.
mkdir "$out/tmp"
TMPDIR=$out/tmp
export TMPDIR
tracing=no
strace -f -o "$out/probe.trace" true >/dev/null 2>&1 && tracing=yes

# NAME UNDO [OPTIONS]: the session in $out/NAME/; UNDO is the last steps.
session() {
  name=$1 last=$2
  shift 2
  dir=$out/$name
  mkdir -p "$dir"
  cp "$examples/presets/sunset.tnx" "$dir/side.tnx"
  cp "$examples/composite_modes.json" "$dir/scene.json"
  printf '%b\nok\n' "click \"Load\"\nclick \"Path\" item 0\ntype $dir/side.tnx\nkey enter\nok
click \"Add Key\"
click \"Save\"\nok
click \"Add Key\"$last" >"$dir/steps.txt"
  set -- "$host" panel "$dir/scene.json" --surface Normal --script "$dir/steps.txt" "$@"
  if [ "$tracing" = yes ]; then
    # A sanitizer's leak check cannot run traced; the untraced sessions below have it.
    set -- env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
      strace -f -qq -e trace=rename,renameat,renameat2 -o "$dir/trace" "$@"
  fi
  "$@" >"$dir/log" 2>&1 || fault "$name: $(cat "$dir/log")"
  grep -q "other settings" "$dir/log" && fault "$name: the preview's copy ended elsewhere"
  if [ "$tracing" = yes ]; then
    renames=$(grep -cF "\"$dir/side.tnx\"" "$dir/trace")
    [ "$renames" -eq "${saves:-1}" ] || fault "$name: side.tnx replaced $renames times, not ${saves:-1}"
  fi
}

session plain ''
for preview in none sphere; do
  session "undo-$preview" '\nclick "Dynamic Morph"\nundo' --preview "$preview"
  [ "$preview" = none ] || session "redo-$preview" '\nclick "Dynamic Morph"\nundo\nredo' --preview "$preview"
  cmp -s "$out/plain/scene.json" "$out/undo-$preview/scene.json" ||
    fault "preview $preview: undo's replay did not give the session's settings"
  cmp -s "$out/plain/side.tnx" "$out/undo-$preview/side.tnx" ||
    fault "preview $preview: the replay changed side.tnx"
done
cmp -s "$out/plain/side.tnx" "$examples/presets/sunset.tnx" && fault "the Save wrote nothing"
cmp -s "$out/plain/scene.json" "$out/redo-sphere/scene.json" &&
  fault "redo did not put the toggle back"
# After the undo the Save button still names side.tnx itself: a Save then
# reaches it (the replay had handed the module a private copy).
saves=2 session after '\nclick "Dynamic Morph"\nundo\nclick "Save"\nok' --preview sphere
cmp -s "$out/after/side.tnx" "$out/plain/side.tnx" && fault "the Save after the undo did not reach side.tnx"
cmp -s "$out/after/scene.json" "$out/plain/scene.json" || fault "the Save after the undo changed the settings"

# A replay's Load or Save fails where the user's failed, and says so in the
# same message box: the box's OK that follows in the session is the box's,
# never the panel's. NAME|steps before the edits
cp "$examples/presets/sunset.tnx" "$out/readonly.tnx"
chmod 444 "$out/readonly.tnx"
printf 'not a preset\n' >"$out/text.tnx"
cat >"$out/failing" <<EOF2
a Save into a missing folder|click "Save"\nclick "Path" item 0\ntype $out/missing/x.tnx\nkey enter\nok\nok
a Save over a read-only preset|click "Save"\nclick "Path" item 0\ntype $out/readonly.tnx\nkey enter\nok\nok
a Load of a file that is no preset|click "Load"\nclick "Path" item 0\ntype $out/text.tnx\nkey enter\nok\nok
a Load of a missing file|click "Load"\nclick "Path" item 0\ntype $out/none.tnx\nkey enter\nok
EOF2
n=0
while IFS='|' read -r what steps; do
  n=$((n + 1))
  for preview in none sphere; do
    for run in plain undo; do
      cp "$examples/composite_modes.json" "$out/f$n$run.json"
      extra=''
      [ "$run" = undo ] && extra='\nclick "Dynamic Morph"\nundo'
      printf '%b\n' "$steps\nclick \"Add Key\"$extra\nok" >"$out/f$n$run.txt"
      "$host" panel "$out/f$n$run.json" --surface Normal --script "$out/f$n$run.txt" \
        --preview "$preview" >"$out/f$n$run.log" 2>&1
      grep -q "other settings" "$out/f$n$run.log" && fault "$what ($preview): the preview's copy ended elsewhere"
    done
    cmp -s "$out/f${n}plain.json" "$out/f${n}undo.json" ||
      fault "$what (preview $preview): the undo's replay ended elsewhere: $(tail -1 "$out/f${n}undo.log")"
  done
done <"$out/failing"
[ -e "$out/missing" ] && fault "a replay made the missing folder"
cmp -s "$out/readonly.tnx" "$examples/presets/sunset.tnx" || fault "the read-only preset was written"

# A session killed leaves its private folder; the next one removes it, if it
# is a folder of ours named for a process that has ended, and nothing else.
old=$out/old
mkdir -p "$old/kept"
ended=$(sh -c 'echo $$')
mkdir "$old/tintaro-replay-$ended-AbCdEf" "$old/tintaro-replay-$$-AbCdEf" "$old/tintaro-replay-x-AbCdEf"
touch "$old/tintaro-replay-$ended-AbCdEf/side.tnx" "$old/kept/precious"
ln -s kept "$old/tintaro-replay-$ended-Linked"
TMPDIR=$old session swept '\nclick "Dynamic Morph"\nundo'
[ -e "$old/tintaro-replay-$ended-AbCdEf" ] && fault "the folder a killed session left is still there"
for kept in "tintaro-replay-$$-AbCdEf" tintaro-replay-x-AbCdEf "tintaro-replay-$ended-Linked" kept/precious; do
  [ -e "$old/$kept" ] || fault "$kept was removed"
done
[ "$(ls "$old" | wc -l)" -eq 4 ] || fault "the session left its folder in $old: $(ls "$old")"

# Nothing of the replays' private copies is left behind.
[ -z "$(ls -A "$out/tmp")" ] || fault "left behind: $(ls -A "$out/tmp")"

[ "$tracing" = yes ] || echo "strace cannot trace here: the count of writes was not checked"
checks_done "replays and the preview's copy repeat no file action"
