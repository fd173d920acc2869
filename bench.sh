#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them. Extra arguments go to Google
# Benchmark (for example --benchmark_filter=SysLog).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
cockpit_install_deps

BUILD=build/bench
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCOCKPIT_TESTS=OFF -DCOCKPIT_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$(cockpit_jobs)" --target cockpit_bench ppmd_decode wx_samples
unset DISPLAY
export EGL_PLATFORM=surfaceless MESA_SHADER_CACHE_DISABLE=true
"$BUILD/bench/cockpit_bench" "$@"
# Whole-process comparisons: every bench/*.sh, given the build folder.
for script in bench/*.sh; do
  "$script" "$BUILD"
done
