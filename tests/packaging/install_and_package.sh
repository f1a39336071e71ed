#!/bin/sh
# cmake --install puts the module, the host, the examples and the docs under a
# prefix, and CPack makes a Debian package of them. Both are unpacked into
# scratch folders only (never installed system-wide), and the installed host
# must find its installed module and render the demo and an example.
# Arguments: the build folder, a scratch folder.
set -eu
build=$1
out=$2
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../support/testlib.sh"
scratch "$out"

# check_tree ROOT PREFIX: the host under ROOT/usr, installed for PREFIX, runs
# with the module under ROOT/usr.
check_tree() {
  usr=$1/usr
  test -x "$usr/bin/tintaro-host"
  test -f "$usr/lib/tintaro/tintaro.p"
  test -f "$usr/share/doc/tintaro/docs/scenes.md"
  test -f "$usr/share/doc/tintaro/docs/scene.schema.json"
  test -f "$usr/share/doc/tintaro/README.md"
  test -f "$usr/share/doc/tintaro/examples/master_slave.json"
  test -f "$usr/share/doc/tintaro/examples/presets/sunset.tnx"
  "$usr/bin/tintaro-host" info >"$out/info"
  grep -q "^module      $usr/lib/tintaro/tintaro.p\$" "$out/info"
  "$usr/bin/tintaro-host" render --size 64x48 -o "$1/demo.png" >/dev/null
  test -s "$1/demo.png"
  "$usr/bin/tintaro-host" render "$usr/share/doc/tintaro/examples/preset_scene.json" --size 32x24 \
    -o "$1/preset.png" >/dev/null
  test -s "$1/preset.png"
  # A Debian package's own files, and the README's commands naming the installed paths.
  test -f "$usr/share/doc/tintaro/copyright"
  gzip -t "$usr/share/doc/tintaro/changelog.Debian.gz"
  zcat "$usr/share/man/man1/tintaro-host.1.gz" >"$out/man"
  grep -q '^\.SS validate$' "$out/man"
  grep -q '^\.SS preset from\\-json$' "$out/man"
  readme=$usr/share/doc/tintaro/README.md
  grep -q "^tintaro-host validate $2/lib/tintaro/tintaro.p " "$readme"
  grep -q "^tintaro-host render $2/share/doc/tintaro/examples/morph.json " "$readme"
  if grep -q '^build/release/tintaro-host' "$readme"; then exit 1; fi
  # Without its module the host says where it looked, never in the build tree.
  mv "$usr/lib/tintaro/tintaro.p" "$1/moved.p"
  if "$usr/bin/tintaro-host" info >"$out/info" 2>&1; then exit 1; fi
  grep -q "$usr/lib/tintaro/tintaro.p" "$out/info"
  if grep -q "$build/tintaro.p" "$out/info"; then exit 1; fi
  mv "$1/moved.p" "$usr/lib/tintaro/tintaro.p"
}

cmake --install "$build" --prefix "$out/installed/usr" >/dev/null
check_tree "$out/installed" "$out/installed/usr"

(cd "$out" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out/package" >/dev/null)
deb=$(ls "$out"/package/tintaro_*.deb)
dpkg-deb --field "$deb" Package Version Depends >"$out/fields"
grep -q '^Package: tintaro$' "$out/fields"
grep -q '^Depends: .*libpng16' "$out/fields"
dpkg-deb -x "$deb" "$out/unpacked"
check_tree "$out/unpacked" /usr
# Debian's own checks of the package: no errors (warnings are shown).
if ! command -v lintian >/dev/null; then
  echo "lintian is missing: scripts/setup.sh installs it" >&2
  exit 1
fi
status=0
lintian --fail-on error "$deb" >"$out/lintian" 2>&1 || status=$?
grep -v 'running with root privileges' "$out/lintian" || true
[ "$status" -eq 0 ]
echo "install and package: the installed host renders with the installed module"
