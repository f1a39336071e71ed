#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset, clang with address and
# undefined-behaviour sanitizers) and runs each for a bounded time from its
# seed corpus. Fails on any finding; crashing inputs are kept under
# build/fuzz/findings/. New inputs found go to a scratch corpus, not into
# fuzz/corpus/.
#
#   scripts/fuzz.sh [--seconds N] [--if-available]
#     --seconds N     run time per target (default 60)
#     --if-available  skip, with a note, when clang's libFuzzer runtime is missing
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
if_available=0
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --if-available) if_available=1; shift ;;
    *) echo "usage: scripts/fuzz.sh [--seconds N] [--if-available]" >&2; exit 2 ;;
  esac
done

targets=(block_load preset_read)
build=build/fuzz

probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf '#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }\n' \
  >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  if [ "$if_available" -eq 1 ]; then
    echo "fuzz: skipped: clang++ -fsanitize=fuzzer does not link (package libclang-rt-14-dev?)"
    exit 0
  fi
  echo "fuzz: clang++ -fsanitize=fuzzer does not link (package libclang-rt-14-dev?)" >&2
  exit 1
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/%/_fuzz}"

mkdir -p "$build/findings"
for target in "${targets[@]}"; do
  scratch="$probe/$target"
  mkdir -p "$scratch"
  echo "== fuzz $target for ${seconds}s"
  "$build/fuzz/${target}_fuzz" "$scratch" "fuzz/corpus/$target" \
    -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$target-" 2>"$probe/$target.log" || {
      tail -n 60 "$probe/$target.log" >&2
      echo "fuzz: $target found a fault; input kept under $build/findings/" >&2
      exit 1
    }
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|^Done' "$probe/$target.log" || true
done
echo "fuzz: ${#targets[@]} targets ran ${seconds}s each, no finding"
