#!/usr/bin/env bash
# The whole test suite: set-up, then the debug, sanitizer and Windows builds, each
# built and tested with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
for preset in dev asan win32 win64; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
# libFuzzer runs of the persistence readers (60 s per target), when clang's runtime is there.
echo "== fuzz"
scripts/fuzz.sh --if-available
