#!/usr/bin/env bash
# Installs what is missing, builds and runs cockpit in a sandbox root folder.
#   ./run.sh [restart-flag]      restart-flag non-zero skips the liability screen
# The root folder is ./sandbox, or COCKPIT_ROOT when set. With DISPLAY set the
# display shows in a window; without, it runs headless.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
cockpit_install_deps

BUILD=build/run
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOCKPIT_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(cockpit_jobs)" --target cockpit iop_sim

ROOT="${COCKPIT_ROOT:-$PWD/sandbox}"
mkdir -p "$ROOT/home/root"
if [ -z "${DISPLAY:-}" ]; then
  export EGL_PLATFORM=surfaceless
fi
echo "cockpit: root $ROOT (log in $ROOT/home/root/logs/SYSLOG.QLS)"

# The simulated front-panel I/O processor on the stand-in device nodes under the
# root: line power, keys, knobs and analog inputs (options in IOP_SIM_ARGS, for
# example "--knobs=2" or "--script=FILE"; see tools/iop_sim.cpp).
# shellcheck disable=SC2086
"$BUILD/tools/iop_sim" --root="$ROOT" ${IOP_SIM_ARGS:-} &
SIM_PID=$!
trap 'kill "$SIM_PID" 2>/dev/null; wait "$SIM_PID" 2>/dev/null || true' EXIT
"$BUILD/cockpit" --root="$ROOT" "$@"
