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
cmake --build "$BUILD" -j "$(cockpit_jobs)" --target cockpit

ROOT="${COCKPIT_ROOT:-$PWD/sandbox}"
mkdir -p "$ROOT/home/root"
if [ -z "${DISPLAY:-}" ]; then
  export EGL_PLATFORM=surfaceless
fi
echo "cockpit: root $ROOT (log in $ROOT/home/root/logs/SYSLOG.QLS)"
exec "$BUILD/cockpit" --root="$ROOT" "$@"
