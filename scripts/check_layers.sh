#!/usr/bin/env bash
# Fails on an include that runs up the layers: a file of a folder in
# cmake/layers.txt that includes a header of a folder listed after its own, or,
# for a folder whose line names the folders it uses, a header of any other.
# Prints each such include as file:line and the header. Then fails on a
# declaration in a folder's header whose only definition lies in a folder above
# it (scripts/check_declarations.py), printed as file:line and the name. Usage:
#   scripts/check_layers.sh [SOURCE_ROOT]
set -euo pipefail
scripts="$(cd "$(dirname "$0")" && pwd)"
root="${1:-$(cd "$scripts/.." && pwd)}"
cd "$root"
status=0
mapfile -t folders < <(grep -E '^[a-z]' cmake/layers.txt | awk '{print $1}')
existing=()
for f in "${folders[@]}"; do [ -d "$f" ] && existing+=("$f"); done
{ grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z_0-9]+/' --include='*.cpp' --include='*.h' \
  "${existing[@]}" /dev/null |
  awk -v layers=cmake/layers.txt '
    BEGIN {
      n = 0
      while ((getline line < layers) > 0) {
        if (line !~ /^[a-z]/) continue
        k = split(line, w, /[ \t]+/)
        rank[w[1]] = n++
        uses[w[1]] = ""
        for (i = 2; i <= k; i++) uses[w[1]] = uses[w[1]] " " w[i] " "
      }
      bad = 0
    }
    {
      file = $0; sub(/:.*/, "", file)
      rest = $0; sub(/^[^:]*:/, "", rest)
      line = rest; sub(/:.*/, "", line)
      header = rest; sub(/^[^"]*"/, "", header); sub(/".*$/, "", header)
      folder = file; sub(/\/.*/, "", folder)
      top = header; sub(/\/.*/, "", top)
      if (!(top in rank) || top == folder) next
      if (rank[top] > rank[folder]) {
        print file ":" line ": " folder " includes " header ", a layer above it"; bad++
      } else if (uses[folder] != "" && index(uses[folder], " " top " ") == 0) {
        u = uses[folder]; gsub(/ +/, " ", u); sub(/^ /, "", u); sub(/ $/, "", u)
        print file ":" line ": " folder " includes " header "; it uses only " u; bad++
      }
    }
    END {
      if (bad > 0) { print "layer check: " bad " upward include(s); the order is in cmake/layers.txt"; exit 1 }
      print "layer check: no include runs up the layers of cmake/layers.txt"
    }'; } || status=1
python3 "$scripts/check_declarations.py" "$root" || status=1
exit $status
