#!/usr/bin/env bash
# The whole test suite: set-up, then the debug, sanitizer and Windows builds, each
# built and tested with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
# Source checks first, as they take about a minute: clang-format and clang-tidy (scripts/lint.sh).
echo "== lint"
scripts/lint.sh
for preset in dev asan win32 win64; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
# libFuzzer runs of the readers of outside data and the panel (14 targets, 24 s each: about six minutes), when clang's runtime is there.
echo "== fuzz"
scripts/fuzz.sh --if-available --seconds 24
