# Sourced by the shell tests: the scratch folder, the failures a test counts
# as it goes on (so that one run reports every broken check), the check of a
# refusal, and polling. The window parts are in xvfb.sh beside it.

# scratch DIR: DIR as an empty folder, whatever was there before.
scratch() {
  rm -rf "$1"
  mkdir -p "$1"
}

# fault MESSAGE: one check failed; the test goes on to the next.
failures=0
fault() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect_error CODE PATTERN COMMAND...: COMMAND, given 20 seconds, exits with
# CODE and says one line on stderr, matching PATTERN. Its output is left in
# ./stdout and ./stderr for the checks that follow.
expect_error() {
  code=$1
  pattern=$2
  shift 2
  timeout 20 "$@" >stdout 2>stderr
  got=$?
  lines=$(wc -l <stderr)
  if [ "$got" -ne "$code" ] || [ "$lines" -ne 1 ] || ! grep -q -- "$pattern" stderr; then
    fault "exit $got (expected $code), $lines lines: $*"
    head -c 300 stderr
  fi
}

# wait_until SECONDS COMMAND...: runs COMMAND every tenth of a second until
# it succeeds (status 0) or SECONDS have passed (status 1).
wait_until() {
  wait_ticks=$(($1 * 10))
  shift
  for _ in $(seq "$wait_ticks"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# checks_done SUMMARY: exit 1 after any fault, else prints SUMMARY. The
# status is never the count, which a shell would wrap to 0 at 256.
checks_done() {
  [ "$failures" -eq 0 ] || exit 1
  echo "$1"
}
