# Sourced by the window tests, which run the program under test with its
# output in $work/out and its errors in $work/err.

# need_window_tools: skips the test (exit 77) where Xvfb is not installed;
# xdotool missing beside it is a broken setup, so a failure.
need_window_tools() {
  if ! command -v Xvfb >/dev/null; then
    echo "SKIP: Xvfb is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
  command -v xdotool >/dev/null || {
    echo "FAIL: xdotool is not installed"
    exit 1
  }
}

# fail MESSAGE: the test stops here, showing what the program said.
fail() {
  echo "FAIL: $*"
  echo "--- output:"
  cat "${work:?}/out" 2>/dev/null || true
  echo "--- errors:"
  cat "${work:?}/err" 2>/dev/null || true
  exit 1
}

# stop_pids PID...: kills and reaps each process given ("" is none), for the
# EXIT trap, so that no window or server outlives its test.
stop_pids() {
  for pid in "$@"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  true
}

# start_xvfb FIRST LAST LOG [SCREEN]: starts a private Xvfb on the first free
# display from FIRST to LAST and exports DISPLAY; sets xvfb_pid ("" when none
# could be started), which the caller stops. Xvfb logs to LOG. SCREEN is
# WxHxDEPTH, 1024x768x24 by default.
start_xvfb() {
  xvfb_pid=""
  for n in $(seq "$1" "$2"); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 "${4:-1024x768x24}" -nolisten tcp >"$3" 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do
      xdotool getdisplaygeometry >/dev/null 2>&1 && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
  return 1
}

# focus_window TITLE: waits (10 s) for a shown window whose name matches the
# regex TITLE, gives it the keyboard (there is no window manager) and prints
# its id; status 1 when none appears.
focus_window() {
  focused=$(timeout 10 xdotool search --sync --onlyvisible --name "$1" | head -1)
  [ -n "$focused" ] || return 1
  xdotool windowfocus --sync "$focused" || return 1
  echo "$focused"
}

# xvfb_or_fail FIRST LAST: start_xvfb, logging to $work/xvfb.log; the test
# fails where no display in the range is free.
xvfb_or_fail() {
  start_xvfb "$1" "$2" "${work:?}/xvfb.log" || true
  [ -n "$xvfb_pid" ] || fail "could not start Xvfb on a free display"
}

# settle NOT [IS]: waits (10 s) until the caller's pane function prints the
# same twice running, other than NOT (and IS when given); prints it; status 1
# when it does not.
settle() {
  local now last="" same=0
  for _ in $(seq 100); do
    now=$(pane)
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
    last=$now
    if [ $same -ge 2 ] && [ "$now" != "$1" ] && { [ -z "${2:-}" ] || [ "$now" = "$2" ]; }; then
      echo "$now"
      return 0
    fi
    sleep 0.1
  done
  echo "$now"
  return 1
}
