#!/usr/bin/env bash
# scripts/setup.sh against stand-ins for apt-get and dpkg: every package is
# missing, and each apt-get call must wait for the package lock rather than
# fail while another install holds it.
# usage: setup_test.sh SOURCE_DIR SCRATCH
set -euo pipefail
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work/bin"
fail() { echo "FAIL: $*"; echo "--- apt-get calls:"; cat "$work/calls" 2>/dev/null || true; exit 1; }

cat >"$work/bin/apt-get" <<STUB
#!/bin/sh
echo "\$*" >>"$work/calls"
STUB
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
# Not an x86 machine: the 32-bit wine step is skipped.
cat >"$work/bin/dpkg" <<'STUB'
#!/bin/sh
echo arm64
STUB
cat >"$work/bin/id" <<'STUB'
#!/bin/sh
echo 0
STUB
chmod +x "$work/bin/"*

PATH="$work/bin:$PATH" bash "$source_dir/scripts/setup.sh" 2>"$work/err" || fail "setup.sh failed: $(cat "$work/err")"
[ -s "$work/calls" ] || fail "setup.sh installed nothing"
while read -r call; do
  case "$call" in
  *"-o DPkg::Lock::Timeout="*) ;;
  *) fail "apt-get called without waiting for the lock: $call" ;;
  esac
done <"$work/calls"
grep -q " install " "$work/calls" || fail "no install call"
echo "PASS: setup.sh waits for the package lock"
