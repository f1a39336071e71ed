#!/usr/bin/env bash
# The source checks: clang-format on every tracked C and C++ file, then
# clang-tidy (.clang-tidy) on the module's and the host's sources with the dev
# build's compile commands. Either one finding fails the run.
#
#   scripts/lint.sh           both
#   scripts/lint.sh format    clang-format only
#   scripts/lint.sh tidy      clang-tidy only
set -euo pipefail
cd "$(dirname "$0")/.."

what="${1:-all}"
case "$what" in
  all | format | tidy) ;;
  *) echo "usage: scripts/lint.sh [format|tidy]" >&2; exit 2 ;;
esac
jobs="$(nproc)"
failed=0

if [ "$what" != tidy ]; then
  echo "== clang-format"
  if ! git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' |
      xargs -0 -r clang-format --dry-run -Werror; then
    echo "clang-format: the files above need formatting (clang-format -i FILE)" >&2
    failed=1
  fi
fi

if [ "$what" != format ]; then
  echo "== clang-tidy"
  cmake --preset dev >/dev/null # for build/dev/compile_commands.json
  # Each source once, though the database may compile it for several targets.
  python3 - "$PWD" >build/dev/lint-sources.txt <<'EOF'
import json, os, re, sys
root = sys.argv[1]
rooms = re.compile(r'(core|base|rules|render|persist|panel|module|host)/')
files = set()
for entry in json.load(open(os.path.join(root, 'build/dev/compile_commands.json'))):
    path = os.path.relpath(os.path.join(entry['directory'], entry['file']), root)
    if rooms.match(path):
        files.add(path)
print('\n'.join(sorted(files)))
EOF
  log=build/dev/lint-tidy.log
  # One file per call on every core, a finding an error; each failing file's
  # report is written in one piece. The compile commands are GCC's, so clang
  # is told to pass over GCC-only warning options (-Wno-restrict).
  if ! xargs -r -P "$jobs" -n 1 sh -c \
      'report=$(clang-tidy -p build/dev --quiet --warnings-as-errors="*" --extra-arg=-Wno-unknown-warning-option "$1" 2>&1) ||
       { printf "%s\n" "$report"; exit 1; }' sh \
      <build/dev/lint-sources.txt >"$log"; then
    grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$log" >&2 || true
    echo "clang-tidy: $(grep -E ': (warning|error): ' "$log" | sort -u | wc -l) finding(s) in $(wc -l <build/dev/lint-sources.txt) files" >&2
    failed=1
  fi
fi

exit "$failed"
