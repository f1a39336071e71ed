#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset, clang with address and
# undefined-behaviour sanitizers) and runs each for a bounded time from its
# seed corpus. Every target runs; the summary gives each one's executions,
# coverage and findings. Crashing inputs and the log of a failing run are kept
# under build/fuzz/findings/; the script then fails. New inputs found go to a
# scratch corpus, not into fuzz/corpus/.
#
#   scripts/fuzz.sh [--seconds N] [--if-available] [TARGET...]
#     --seconds N     run time per target (default 60)
#     --if-available  skip, with a note, when clang's libFuzzer runtime is missing
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
if_available=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --if-available) if_available=1; shift ;;
    -*) echo "usage: scripts/fuzz.sh [--seconds N] [--if-available] [TARGET...]" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(block_load block_decode preset_read preset_json scene_parse panel_session
  gradient_ggr gradient_svg gradient_css gradient_cpt gradient_table gradient_png gradient_report preview_wire)

# The longest input of each target: block and preset inputs reach 1,024 morph
# keys (about 370 KB, a seed of that size is in the corpus).
max_len() {
  case "$1" in
    block_load | block_decode | preset_read) echo 524288 ;;
    preset_json) echo 131072 ;;
    *) echo 65536 ;;
  esac
}

build=build/fuzz
findings="$build/findings"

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

mkdir -p "$findings"
summary=()
failed=0
for target in "${targets[@]}"; do
  scratch="$probe/$target"
  log="$probe/$target.log"
  mkdir -p "$scratch"
  echo "== fuzz $target for ${seconds}s"
  touch "$log.start"
  status=0
  # The system libraries' own caches (fontconfig, for the panel's text) are no finding.
  LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp" \
    "$build/fuzz/${target}_fuzz" "$scratch" "fuzz/corpus/$target" \
    -max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/$target-" 2>"$log" || status=$?
  # A run that stopped before its first report has neither figure.
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1) || true
  coverage=$(grep -oE ' cov: [0-9]+' "$log" | tail -n 1 | tr -dc '0-9') || true
  found=$(find "$findings" -maxdepth 1 -name "$target-*" -newer "$log.start" 2>/dev/null | wc -l)
  if [ "$status" -ne 0 ]; then
    failed=1
    cp "$log" "$findings/$target.log"
    tail -n 40 "$log" >&2
    echo "fuzz: $target failed (exit $status); log kept as $findings/$target.log" >&2
    [ "$found" -gt 0 ] || found=1
  fi
  summary+=("$(printf '%-14s %12s executions  %6s coverage  %s findings' \
    "$target" "${runs:-?}" "${coverage:-?}" "$found")")
done

echo "== fuzz summary (${seconds}s per target)"
printf '%s\n' "${summary[@]}"
if [ "$failed" -ne 0 ]; then
  echo "fuzz: findings kept under $findings/" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, no finding"
