# Sourced by the window tests: starts a private Xvfb on the first free
# display from FIRST to LAST and exports DISPLAY; sets xvfb_pid ("" when
# none could be started). The caller kills it. Xvfb logs to LOG.
# usage: start_xvfb FIRST LAST LOG
start_xvfb() {
  xvfb_pid=""
  for n in $(seq "$1" "$2"); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$3" 2>&1 &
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
