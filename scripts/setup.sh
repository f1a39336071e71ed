#!/usr/bin/env bash
# Installs the Debian packages the project builds with, where missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ g++-multilib pkg-config python3 dpkg-dev
  clang libclang-rt-14-dev clang-format clang-tidy
  libgtest-dev libgmock-dev libbenchmark-dev
  python3-jsonschema
  libcairo2-dev libpng-dev libsdl2-dev libx11-dev nlohmann-json3-dev
  mingw-w64 wine64
  fonts-dejavu-core xvfb xauth xdotool
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
