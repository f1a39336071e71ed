#!/usr/bin/env bash
# wine-run.sh WINE PROGRAM [ARGS...]: runs a Windows program under the wine
# loader WINE in a wine prefix of its own, of the architecture WINEARCH names
# (win64 or win32), made for this run and removed afterwards, so that no run
# depends on or changes the user's ~/.wine or another run's prefix.
#
# Making a prefix (wineboot) takes 10-15 seconds. When TINTARO_WINE_TEMPLATES
# names a folder, one prefix per architecture and wine version is made there
# once, and each run starts from a copy of it: the system folder is shared
# through hard links (wine only reads it), everything else (the registry,
# which wine rewrites in place, and the user folders) is copied.
set -euo pipefail
if [ $# -lt 2 ] || [ "$1" = "--help" ]; then
  echo "usage: $0 WINE PROGRAM [ARGS...]" >&2
  exit 2
fi
wine=$1
shift
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
export WINEARCH=${WINEARCH:-win64} WINEDEBUG=${WINEDEBUG:--all} WINEPREFIX

# make_prefix FOLDER: a new prefix in the empty FOLDER.
make_prefix() {
  WINEPREFIX=$1 "$wine" wineboot --init >/dev/null 2>&1 || true
  WINEPREFIX=$1 "$wineserver" -w
  if [ ! -f "$1/system.reg" ]; then
    echo "wine-run: wineboot made no $WINEARCH prefix with $wine" >&2
    exit 1
  fi
}

templates=${TINTARO_WINE_TEMPLATES:-}
if [ -n "$templates" ]; then
  mkdir -p "$templates"
  WINEPREFIX=$(mktemp -d "$templates/run.XXXXXX")
else
  WINEPREFIX=$(mktemp -d)
fi
finish() {
  "$wineserver" -k 2>/dev/null || true # this prefix's server only
  rm -rf "$WINEPREFIX"
}
trap finish EXIT

if [ -n "$templates" ]; then
  version=$("$wine" --version 2>/dev/null || echo unknown)
  template=$templates/$WINEARCH-${version//[^A-Za-z0-9.]/_}
  (
    flock 9
    if [ ! -e "$template/.made" ]; then
      rm -rf "$template"
      mkdir "$template"
      make_prefix "$template"
      touch "$template/.made"
    fi
  ) 9>"$templates/.lock"
  tar -C "$template" --exclude=./drive_c/windows --exclude=./.made -cf - . | tar -C "$WINEPREFIX" -xf -
  cp -al "$template/drive_c/windows" "$WINEPREFIX/drive_c/windows" 2>/dev/null ||
    cp -a "$template/drive_c/windows" "$WINEPREFIX/drive_c/windows"
else
  make_prefix "$WINEPREFIX"
fi
"$wine" "$@"
