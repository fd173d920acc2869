#!/usr/bin/env bash
# The fuzz build (clang, libFuzzer, AddressSanitizer and UndefinedBehavior-
# Sanitizer) in build/fuzz: only the fuzz programs and what they link. Sourced
# by test.sh and fuzz.sh, after scripts/deps.sh.

COCKPIT_FUZZ_BUILD=build/fuzz

# True when clang and its libFuzzer runtime are installed.
cockpit_have_fuzzer() {
  command -v clang++ >/dev/null 2>&1 &&
    [ -n "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null | grep /)" ] &&
    [ -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]
}

cockpit_build_fuzz() {
  CC=clang CXX=clang++ cmake -S . -B "$COCKPIT_FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCOCKPIT_FUZZ=ON -DCOCKPIT_TESTS=OFF -DCOCKPIT_WERROR=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
  cmake --build "$COCKPIT_FUZZ_BUILD" -j "$(cockpit_jobs)" --target fuzz
}
