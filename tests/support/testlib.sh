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

# fifo_reader FIFO OUT [HOLD]: a program copying what comes through FIFO into
# OUT, in the background ($fifo_reader is its pid), its reading end open
# before this returns: a write to a FIFO that no program reads is refused at
# once. FIFO.reached appears when the first bytes come. With HOLD, the pipe
# is made too small for a picture, so that its writer waits inside the write
# until the file HOLD appears.
fifo_reader() {
  rm -f "$1.open" "$1.reached"
  timeout 90 python3 - "$@" <<'PY' &
import fcntl, os, select, sys, time
fifo, out = sys.argv[1], sys.argv[2]
hold = sys.argv[3] if len(sys.argv) > 3 else ""
fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
if hold:
    fcntl.fcntl(fd, 1031, 4096)  # F_SETPIPE_SZ
open(fifo + ".open", "w").close()
data = b""
while True:
    select.select([fd], [], [])
    try:
        chunk = os.read(fd, 65536)
    except BlockingIOError:
        continue
    if not chunk:
        break
    if not data:
        open(fifo + ".reached", "w").close()
        while hold and not os.path.exists(hold):
            time.sleep(0.05)
    data += chunk
open(out, "wb").write(data)
PY
  fifo_reader=$!
  wait_until 20 test -e "$1.open"
}
