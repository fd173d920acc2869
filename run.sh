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
cmake --build "$BUILD" -j "$(cockpit_jobs)" --target cockpit iop_sim nvram_tool

ROOT="${COCKPIT_ROOT:-$PWD/sandbox}"
mkdir -p "$ROOT/home/root/cfg"
if [ -z "${DISPLAY:-}" ]; then
  export EGL_PLATFORM=surfaceless
fi
echo "cockpit: root $ROOT (log in $ROOT/home/root/logs/SYSLOG.QLS)"

# The settings record stays in the root between runs. COCKPIT_SYSTEM_MODE sets
# its system mode before the start (0 NORMAL, 2 PLAYBACK, 3 GPS INSTRUMENTS,
# 4 simulation); a root without a record gets the factory defaults first.
if [ -n "${COCKPIT_SYSTEM_MODE:-}" ]; then
  NV1="$ROOT/home/root/qxsnvram1" NV2="$ROOT/home/root/qxsnvram2"
  [ -f "$NV1" ] && [ -f "$NV2" ] || "$BUILD/tools/nvram_tool" init "$NV1" "$NV2"
  "$BUILD/tools/nvram_tool" set "$NV1" "$NV2" "systemMode=$COCKPIT_SYSTEM_MODE"
fi

# The simulated front-panel I/O processor on the stand-in device nodes under the
# root: line power, keys, knobs and analog inputs (options in IOP_SIM_ARGS, for
# example "--knobs=2" or "--script=FILE"; see tools/iop_sim.cpp).
# shellcheck disable=SC2086
"$BUILD/tools/iop_sim" --root="$ROOT" ${IOP_SIM_ARGS:-} &
SIM_PID=$!
trap 'kill "$SIM_PID" 2>/dev/null; wait "$SIM_PID" 2>/dev/null || true' EXIT
"$BUILD/cockpit" --root="$ROOT" "$@"
