#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run need, only those
# that are absent, and only when run as root. Sourced by run.sh, test.sh, bench.sh.
set -euo pipefail

COCKPIT_PACKAGES=(
  cmake g++ ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  liblzf-dev zlib1g-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libpng-dev libx11-dev
  libfreetype-dev fonts-dejavu-core
  # aplay for the command-runner stand-in (it prints the line where no sound device answers)
  alsa-utils
  clang libclang-rt-14-dev
  # the reference eigen-solver of the calibration tests and benchmark
  liblapack-dev
  # the PPMd side-by-side test and benchmark (7zz, bsdtar)
  7zip libarchive-tools
  # GeodSolve: the independent reference of the geodesy tests
  geographiclib-tools
  # callgrind: the instruction counts of the synthetic-vision mesh benchmark
  valgrind
  # the guide's readers of output ports (engine data lines, fuel message; docs/serial-devices.md)
  socat
  # the public PPMd coder of the weather product generator (tools/ppmd_encode.py)
  python3-ppmd
)

cockpit_install_deps() {
  local missing=()
  local p
  for p in "${COCKPIT_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Run as root once, or: sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Parallel jobs of builds and test runs: COCKPIT_JOBS, else every core.
cockpit_jobs() {
  if [ -n "${COCKPIT_JOBS:-}" ]; then echo "$COCKPIT_JOBS"; else nproc 2>/dev/null || echo 2; fi
}
