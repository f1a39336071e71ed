#!/usr/bin/env bash
# The studio and its children end together, in a real window under a private
# Xvfb: with a panel open (and the panel's preview worker running), SIGTERM
# closes the studio as Cancel would, asking nothing, writing nothing, and
# takes the panel and its worker with it, and its render workers; SIGKILL of
# the studio alone ends them too (none is left re-parented to init). The panel runs in the
# studio's process group.
# usage: studio_signals.sh TINTARO_HOST EXAMPLES SCRATCH
set -uo pipefail
host=$1
examples=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
support=$here/../../support
# shellcheck disable=SC1091 # the libraries are checked on their own
. "$support/testlib.sh" && . "$support/xvfb.sh"
need_window_tools
scratch "$work"
xvfb_pid=""
studio_pid=""
trap 'stop_pids "$studio_pid" "$xvfb_pid"' EXIT
xvfb_or_fail 291 340

children() { ps -o pid= --ppid "$1" | tr -d ' '; }
gone() { for pid in "$@"; do kill -0 "$pid" 2>/dev/null && return 1; done; return 0; }

# Opens the studio and, on its first shader, the panel; sets panel and worker.
open_panel() {
  cp "$examples/morph.json" "$work/scene.json"
  "$host" studio "$work/scene.json" --size 160x120 --frames 0-1 >"$work/out" 2>"$work/err" &
  studio_pid=$!
  focus_window '^Tintaro Studio - scene\.json$' >/dev/null || fail "no studio window"
  xdotool key Down Return
  focus_window '^Tintaro - scene\.json - surface ' >/dev/null || fail "Enter opened no panel"
  # The panel is the child that runs the panel command; the others render frames.
  panel=$(ps -o pid=,args= --ppid "$studio_pid" | awk '$3 == "panel" { print $1; exit }')
  renderers=$(ps -o pid=,args= --ppid "$studio_pid" | awk '$3 != "panel" { print $1 }')
  [ -n "$panel" ] || fail "the panel is no child of the studio"
  wait_until 10 sh -c "[ -n \"\$(ps -o pid= --ppid $panel)\" ]" || fail "the panel has no preview worker"
  worker=$(children "$panel" | head -1)
  [ "$(ps -o pgid= -p "$panel" | tr -d ' ')" = "$(ps -o pgid= -p "$studio_pid" | tr -d ' ')" ] ||
    fault "the panel is not in the studio's process group"
}

open_panel
kill -TERM "$studio_pid"
if wait_until 10 gone "$studio_pid"; then
  wait "$studio_pid"
  code=$?
  [ "$code" -eq 0 ] || fault "SIGTERM: the studio ended with $code, not as a close"
else
  fault "SIGTERM: the studio is still running with its panel open"
  kill -KILL "$studio_pid"
fi
studio_pid=""
# shellcheck disable=SC2086 # one pid a word
wait_until 10 gone "$panel" "$worker" $renderers || {
  fault "SIGTERM: the panel, its worker or a render worker outlived the studio"
  kill -KILL "$panel" "$worker" 2>/dev/null
}
cmp -s "$work/scene.json" "$examples/morph.json" || fault "SIGTERM: the scene was written"

open_panel
kill -KILL "$studio_pid"
wait "$studio_pid" 2>/dev/null
studio_pid=""
# shellcheck disable=SC2086 # one pid a word
wait_until 10 gone "$panel" "$worker" $renderers || {
  fault "SIGKILL: the panel, its worker or a render worker outlived the studio"
  kill -KILL "$panel" "$worker" 2>/dev/null
}

checks_done "the studio's children end with it"
