#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
cockpit_install_deps

BUILD=build/test
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCOCKPIT_SANITIZE=ON -DCOCKPIT_WERROR=ON -DCOCKPIT_TESTS=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build "$BUILD" -j "$(cockpit_jobs)"

# Tests never use the screen: headless Mesa only.
unset DISPLAY
export EGL_PLATFORM=surfaceless MESA_SHADER_CACHE_DISABLE=true
ctest --test-dir "$BUILD" -j "$(cockpit_jobs)" --output-on-failure --timeout 600 "$@"
