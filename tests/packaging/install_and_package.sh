#!/bin/sh
# cmake --install puts the module, the host, the examples and the docs under a
# prefix, and CPack makes a Debian package of them. Both are unpacked into
# scratch folders only (never installed system-wide), and the installed host
# must find its installed module and render the demo and an example.
# Arguments: the build folder, a scratch folder.
set -eu
build=$1
out=$2
rm -rf "$out"
mkdir -p "$out"

# check_tree ROOT: the host under ROOT/usr runs with the module under ROOT/usr.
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
}

cmake --install "$build" --prefix "$out/installed/usr" >/dev/null
check_tree "$out/installed"

(cd "$out" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out/package" >/dev/null)
deb=$(ls "$out"/package/tintaro_*.deb)
dpkg-deb --field "$deb" Package Version Depends >"$out/fields"
grep -q '^Package: tintaro$' "$out/fields"
grep -q '^Depends: .*libpng16' "$out/fields"
dpkg-deb -x "$deb" "$out/unpacked"
check_tree "$out/unpacked"
echo "install and package: the installed host renders with the installed module"
