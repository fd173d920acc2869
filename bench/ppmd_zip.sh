#!/usr/bin/env bash
# PPMd decoding speed of whole processes: 7-Zip packs METAR text and a
# NEXRAD-like grid (made from a fixed seed by tools/wx_samples) into a ZIP
# with PPMd entries; bsdtar (libarchive) and tools/ppmd_decode each decode the
# ZIP to /dev/null, best of several runs taken in turns. A run is timed by the
# processor time it took (user and system), which a busy machine disturbs far
# less than the wall clock. Prints both speeds in MB/s of decoded data and the
# ratio ours/bsdtar (the target is at least 1.0).
#
#   bench/ppmd_zip.sh [BUILD_DIR] [RUNS]
set -euo pipefail
BUILD=${1:-build/bench}
RUNS=${2:-7}
DECODE=$BUILD/tools/ppmd_decode
SAMPLES=$BUILD/tools/wx_samples
for tool in 7zz bsdtar "$DECODE" "$SAMPLES"; do
  command -v "$tool" >/dev/null || { echo "ppmd_zip.sh: $tool not found" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$SAMPLES" "$work/metar.txt" "$work/nexrad.bin" 20240611
# Order 8, 4 MB model, cut-off restoration (-mx=9).
(cd "$work" && 7zz a -bd -tzip -mm=PPMd -mo=8 -mmem=4m -mx=9 wx.zip metar.txt nexrad.bin >/dev/null)
bytes=$(($(stat -c %s "$work/metar.txt") + $(stat -c %s "$work/nexrad.bin")))

# Both must give the originals before they are timed.
cat "$work/metar.txt" "$work/nexrad.bin" > "$work/want"
bsdtar -xOf "$work/wx.zip" | cmp -s - "$work/want" || { echo "ppmd_zip.sh: bsdtar output differs" >&2; exit 1; }
"$DECODE" "$work/wx.zip" | cmp -s - "$work/want" || { echo "ppmd_zip.sh: ppmd_decode output differs" >&2; exit 1; }

seconds() {  # processor seconds (user + system) of one run of the command
  local TIMEFORMAT='%3U %3S' t
  t=$( { time "$@" >/dev/null; } 2>&1 )
  awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%.3f", a[1] + a[2] }'
}
best_bsdtar=999; best_ours=999
for ((i = 0; i < RUNS; i++)); do
  t=$(seconds bsdtar -xOf "$work/wx.zip")
  best_bsdtar=$(awk -v a="$best_bsdtar" -v b="$t" 'BEGIN { print (b < a) ? b : a }')
  t=$(seconds "$DECODE" "$work/wx.zip")
  best_ours=$(awk -v a="$best_ours" -v b="$t" 'BEGIN { print (b < a) ? b : a }')
done
awk -v n="$bytes" -v b="$best_bsdtar" -v o="$best_ours" -v runs="$RUNS" 'BEGIN {
  printf "PPMd ZIP decode of %.2f MB (order 8, 4 MB model, cut-off), best of %d runs (processor time):\n", n / 1e6, runs
  printf "  bsdtar -xOf       %7.2f MB/s\n", n / 1e6 / b
  printf "  tools/ppmd_decode %7.2f MB/s\n", n / 1e6 / o
  printf "  ratio ours/bsdtar %7.2f (target >= 1.0)\n", b / o
}'
