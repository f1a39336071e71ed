#!/usr/bin/env bash
# wine-run.sh WINE64 PROGRAM [ARGS...]: runs a Windows program under wine64 in
# a wine prefix of its own, made in a temporary folder and removed afterwards,
# so that no run depends on or changes the user's ~/.wine.
set -euo pipefail
if [ $# -lt 2 ] || [ "$1" = "--help" ]; then
  echo "usage: $0 WINE64 PROGRAM [ARGS...]" >&2
  exit 2
fi
wine=$1
shift
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

export WINEPREFIX WINEDEBUG=-all
WINEPREFIX=$(mktemp -d)
finish() {
  "$wineserver" -k 2>/dev/null || true # this prefix's server only
  rm -rf "$WINEPREFIX"
}
trap finish EXIT
"$wine" "$@"
