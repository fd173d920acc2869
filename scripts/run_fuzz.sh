#!/usr/bin/env bash
# Runs one libFuzzer program: its seed corpus first (read only), then the
# mutations the libFuzzer options allow (-runs=N or -max_total_time=S).
# Inputs it finds go to a scratch folder removed at the end, or, with
# COCKPIT_FUZZ_KEEP=1 (fuzz.sh), to <program>.work/found, kept between runs; a
# failing input goes to <program>.work/. Never into the corpus of the source
# tree. Paths are made absolute: the targets work in a folder of their own.
#   scripts/run_fuzz.sh PROGRAM CORPUS_DIR [libFuzzer options...]
set -euo pipefail
prog=$(realpath "$1")
corpus=$(realpath "$2")
shift 2
work="$prog.work"
mkdir -p "$work"
if [ "${COCKPIT_FUZZ_KEEP:-0}" = 1 ]; then
  found="$work/found"
  mkdir -p "$found"
else
  found=$(mktemp -d "$work/scratch.XXXXXX")
  trap 'rm -rf "$found"' EXIT
fi
"$prog" -seed=1 -timeout=20 -rss_limit_mb=4096 -artifact_prefix="$work/" -print_final_stats=1 \
  "$@" "$found" "$corpus"
