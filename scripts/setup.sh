#!/usr/bin/env bash
# Installs the Debian packages the project builds with, where missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ g++-multilib pkg-config python3 dpkg-dev lintian
  clang libclang-rt-14-dev clang-format clang-tidy
  libgtest-dev libgmock-dev libbenchmark-dev googletest
  python3-jsonschema
  libcairo2-dev libpng-dev libpugixml-dev zlib1g-dev libsdl2-dev libx11-dev nlohmann-json3-dev
  mingw-w64 wine64
  fonts-dejavu-core xvfb xauth xdotool
  gmt-common gimp-data
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# Another install holding the package lock is waited for, not failed on.
apt=(apt-get -o DPkg::Lock::Timeout=300)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
updated=0
update() {
  [ "$updated" -eq 1 ] && return 0
  $sudo "${apt[@]}" update -qq
  updated=1
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  update
  DEBIAN_FRONTEND=noninteractive $sudo "${apt[@]}" install -y -qq "${missing[@]}" >/dev/null
fi

# A one-node Slurm cluster for the job engine test; without recommends (a mail server and more).
slurm=(); for p in slurmctld slurmd slurm-client munge; do installed "$p" || slurm+=("$p"); done
if [ ${#slurm[@]} -gt 0 ]; then
  echo "setup: installing ${slurm[*]}" >&2
  update
  DEBIAN_FRONTEND=noninteractive $sudo "${apt[@]}" install -y -qq --no-install-recommends "${slurm[@]}" >/dev/null
fi

# The 32-bit DLL is tested under 32-bit wine, which is a package of the i386
# architecture. Where dpkg cannot take that architecture (not an x86 machine,
# or no rights to change dpkg's set-up) only this step is skipped, and the
# win32 preset builds its programs without running them.
if ! installed wine32:i386; then
  if [ "$(dpkg --print-architecture)" != amd64 ]; then
    echo "setup: skipping 32-bit wine: dpkg's architecture is $(dpkg --print-architecture), not amd64;" \
      "the win32 preset will build its tests but not run them" >&2
  elif ! dpkg --print-foreign-architectures | grep -qx i386 && ! $sudo dpkg --add-architecture i386; then
    echo "setup: skipping 32-bit wine: dpkg --add-architecture i386 failed;" \
      "the win32 preset will build its tests but not run them" >&2
  else
    echo "setup: installing 32-bit wine (wine32:i386) for the win32 preset's tests" >&2
    updated=0 # the i386 package lists come with the next update
    update
    DEBIAN_FRONTEND=noninteractive $sudo "${apt[@]}" install -y -qq wine32:i386 >/dev/null
  fi
fi
