#!/usr/bin/env bash
# The layer check over a small tree of its own: a downward include passes, an
# upward one and a records header that reaches past the services fail, each
# named by file and line; then over the real source tree, which must pass.
set -euo pipefail
check="$1/scripts/check_layers.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/cmake" "$tree/core" "$tree/grl2" "$tree/records" "$tree/engine" "$tree/menus"
printf 'core\ngrl2\nrecords core\nengine\nmenus\n' > "$tree/cmake/layers.txt"
printf '#include "core/a.h"\n' > "$tree/records/r.h"
printf '#include "records/r.h"\n#include "grl2/g.h"\n' > "$tree/engine/e.cpp"
printf '#include "engine/e.h"\n' > "$tree/menus/m.cpp"
"$check" "$tree" > "$tree/out" || { cat "$tree/out"; echo "FAIL: a tree without upward includes fails"; exit 1; }

printf '#include "records/r.h"\n\n#include "menus/m.h"\n' > "$tree/engine/e.cpp"
printf '#include "core/a.h"\n#include "grl2/g.h"\n' > "$tree/records/r.h"
if "$check" "$tree" > "$tree/out"; then cat "$tree/out"; echo "FAIL: upward includes pass"; exit 1; fi
grep -qx 'engine/e.cpp:3: engine includes menus/m.h, a layer above it' "$tree/out" ||
  { cat "$tree/out"; echo "FAIL: the upward include is not named"; exit 1; }
grep -qx 'records/r.h:2: records includes grl2/g.h; it uses only core' "$tree/out" ||
  { cat "$tree/out"; echo "FAIL: the records header reaching grl2 is not named"; exit 1; }

"$check" "$1" || { echo "FAIL: the source tree has upward includes"; exit 1; }
echo "PASS"
