#!/usr/bin/env bash
# Instructions of each build step of the synthetic-vision terrain mesh over
# the White Mountains tile at headings 0 and 90, and of the whole mesh (step
# 6), counted by callgrind inside the counted calls only (one run each).
# Argument: the benchmark build folder.
set -euo pipefail
BUILD=${1:-build/bench}
BENCH="$BUILD/bench/cockpit_bench"
if ! command -v valgrind >/dev/null; then
  echo "svn_instr: no valgrind, instruction counts left out"
  exit 0
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "Synthetic-vision mesh build, instructions per call (callgrind):"
for heading in 0 90; do
  for step in 0 1 2 3 4 5 6; do
    name="BM_SvnMeshStep/step:$step/heading:$heading"
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$tmp/out" \
      "$BENCH" --benchmark_filter="^$name\$" --benchmark_min_time=0 --benchmark_format=csv \
      >"$tmp/csv" 2>"$tmp/log" || { echo "svn_instr: $name failed"; cat "$tmp/log"; exit 1; }
    iterations=$(awk -F, -v n="\"$name\"" '$1 == n { print $2 }' "$tmp/csv")
    total=$(awk '/^(summary|totals):/ { print $2; exit }' "$tmp/out")
    if [ -z "$iterations" ] || [ -z "$total" ]; then
      echo "svn_instr: $name: no count"
      continue
    fi
    label=$([ "$step" = 6 ] && echo "SVN_buildMesh" || echo "step $step")
    printf '  heading %-3s %-14s %10d\n' "$heading" "$label" $((total / iterations))
  done
done
