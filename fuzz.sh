#!/usr/bin/env bash
# Builds the fuzz programs (clang, libFuzzer, AddressSanitizer and Undefined-
# BehaviorSanitizer) and runs each one for the given seconds (default 60)
# after its seed corpus. Inputs that add coverage are kept between runs in
# build/fuzz/tests/fuzz/fuzz_<target>.work/found; a failing input is written
# to that .work folder and the run stops with its report.
#   ./fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
. scripts/fuzz_build.sh
cockpit_install_deps
if ! cockpit_have_fuzzer; then
  echo "clang with libFuzzer is needed: install the packages of scripts/deps.sh" >&2
  exit 1
fi
SECONDS_EACH=${1:-60}
shift || true
cockpit_build_fuzz

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0:use_tls=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export COCKPIT_FUZZ_KEEP=1

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for c in tests/fuzz/corpus/*/; do targets+=("$(basename "$c")"); done
fi
for t in "${targets[@]}"; do
  prog="$COCKPIT_FUZZ_BUILD/tests/fuzz/fuzz_$t"
  log="$prog.work/last-run.log"
  mkdir -p "$prog.work"
  echo "== $t: ${SECONDS_EACH} s"
  if ! scripts/run_fuzz.sh "$prog" "tests/fuzz/corpus/$t" -max_total_time="$SECONDS_EACH" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "$t failed: the whole report is in $log" >&2
    exit 1
  fi
  grep -E "^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::number_of_executed_units" "$log" || true
done
echo "every target ran clean"
