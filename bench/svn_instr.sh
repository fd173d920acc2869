#!/usr/bin/env bash
# Instructions of each build step of the synthetic-vision terrain mesh over
# the White Mountains tile at headings 0 and 90, of the whole mesh (step 6)
# and of the object step (7, over full lists: the tile's airports ahead, 150
# cones, 20 targets, the highway's glide-path windows, 9,600 area vertices),
# counted by callgrind inside the counted calls only (one run each).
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
  for step in 0 1 2 3 4 5 6 7; do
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
    case $step in
      6) label="SVN_buildMesh" ;;
      7) label="step 7 objects" ;;
      *) label="step $step" ;;
    esac
    printf '  heading %-3s %-14s %10d\n' "$heading" "$label" $((total / iterations))
  done
done
