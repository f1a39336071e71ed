#!/bin/sh
# tintaro-host panel on bad scripts: a script is read as hostile input (not
# a regular file, too large, long tokens cut in the error line).
# Arguments: tintaro-host, the examples folder, a scratch folder.
set -u
host=$1
examples=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
cd "$out" || exit 1
failures=0
tries=0
failed() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect CODE PATTERN COMMAND...: exit code CODE and PATTERN on stderr.
expect() {
  code=$1
  pattern=$2
  shift 2
  tries=$((tries + 1))
  timeout 30 "$@" >stdout 2>stderr
  got=$?
  if [ "$got" -ne "$code" ] || ! grep -q -- "$pattern" stderr; then
    failed "exit $got (expected $code, '$pattern'): $*"
    head -c 400 stderr
  fi
}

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
  [ "$got" -ne 0 ] && [ "$(wc -l <stderr)" -eq 1 ] && [ "$(wc -c <stderr)" -lt 300 ] &&
    grep -q "long.txt:1: .*xxx\.\.\." stderr || failed "a long token (exit $got): $(head -c 300 stderr)"
done
cmp -s p.tnx "$examples/presets/sunset.tnx" || failed "a refused script changed the preset"

no_strays=$(find . -name '.tintaro-*')
[ -z "$no_strays" ] || failed "temporary files left: $no_strays"
echo "panel_hostile: $tries bad inputs and races tried"
[ "$failures" -eq 0 ] && echo "PASS: tintaro-host panel on bad scripts"
exit "$failures"
