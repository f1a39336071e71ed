#!/usr/bin/env bash
# Sets up, builds the module and the host of the optimised tree (not the
# tests, benchmarks or fuzz replays), checks the module and renders the
# built-in demo scene with the plug-in to a PNG.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release >/dev/null
# With the manual page and the changelog, so that cmake --install works from here.
cmake --build --preset release --target tintaro_plugin tintaro-host tintaro_debian_files
build/release/tintaro-host info build/release/tintaro.p
build/release/tintaro-host render -o build/release/demo.png --stats >/dev/null
echo "demo picture: $(pwd)/build/release/demo.png"
