#!/usr/bin/env bash
# Runs one libFuzzer program: its seed corpus first (read only), then the
# mutations the libFuzzer options allow (-runs=N or -max_total_time=S).
# Inputs it finds go to <program>.work/found (emptied first unless
# COCKPIT_FUZZ_KEEP=1), a failing input to <program>.work/; never into the
# corpus of the source tree. Paths are made absolute: the targets work in a
# folder of their own.
#   scripts/run_fuzz.sh PROGRAM CORPUS_DIR [libFuzzer options...]
set -euo pipefail
prog=$(realpath "$1")
corpus=$(realpath "$2")
shift 2
work="$prog.work"
if [ "${COCKPIT_FUZZ_KEEP:-0}" != 1 ]; then rm -rf "$work/found"; fi
mkdir -p "$work/found"
exec "$prog" -seed=1 -timeout=20 -rss_limit_mb=4096 -artifact_prefix="$work/" -print_final_stats=1 \
  "$@" "$work/found" "$corpus"
