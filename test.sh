#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors) and runs every test; then,
# where clang is installed, builds the fuzz programs and runs each one over its
# seed corpus and a short bounded number of mutations.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
. scripts/fuzz_build.sh
cockpit_install_deps

# No include runs up the layers of cmake/layers.txt, and the records table of
# docs/architecture.md is the one the code gives.
scripts/check_layers.sh
scripts/records_table.py --check docs/architecture.md

BUILD=build/test
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCOCKPIT_SANITIZE=ON -DCOCKPIT_WERROR=ON -DCOCKPIT_TESTS=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build "$BUILD" -j "$(cockpit_jobs)"

# Tests never use the screen: headless Mesa only. Leak reports of Mesa's own
# allocations are suppressed, ours are kept. use_tls=0: the sanitizer runtime of
# this compiler misreads the dynamic TLS of Mesa's driver on current glibc and
# crashes in its leak scan.
unset DISPLAY
export EGL_PLATFORM=surfaceless MESA_SHADER_CACHE_DISABLE=true
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0:use_tls=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The suites that run displays take a slot of "displays" each: half the jobs,
# at least two.
JOBS=$(cockpit_jobs)
SLOTS=$(( JOBS / 2 > 2 ? JOBS / 2 : 2 ))
printf '{"version": {"major": 1, "minor": 0}, "local": [{"displays": [{"id": "0", "slots": %d}]}]}\n' \
  "$SLOTS" > "$PWD/$BUILD/displays.json"
ctest --test-dir "$BUILD" -j "$JOBS" --resource-spec-file "$PWD/$BUILD/displays.json" --output-on-failure --timeout 600 "$@"

if cockpit_have_fuzzer; then
  cockpit_build_fuzz
  ctest --test-dir "$COCKPIT_FUZZ_BUILD" -j "$(cockpit_jobs)" --output-on-failure --timeout 120
else
  echo "clang with libFuzzer is not installed: the fuzz programs were not run (the mutation tests were)."
fi
