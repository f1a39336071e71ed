#!/usr/bin/env bash
# Sets up, builds the optimised tree and shows the plug-in working.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
build/release/tintaro-host info build/release/tintaro.p
