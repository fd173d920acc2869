#!/usr/bin/env bash
# The layer check over a small tree of its own: a downward include passes, an
# upward one and a records header that reaches past the services fail, each
# named by file and line; then over the real source tree, which must pass.
# Then the call rule: in a small project of two layers built with the link
# programs of cmake/layer_links.cmake, a call downwards links and a call
# upwards, through a declaration of its own without an include, fails to link;
# so does one from a library split out of the lower folder (as core_services is
# of core/: other programs link it alone, the folder's library links it as
# usual), which nothing of the folder's own library calls.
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

calls="$tree/calls"
mkdir -p "$calls/core" "$calls/menus"
cat > "$calls/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(layer_calls CXX)
include($1/cmake/layer_links.cmake)
add_library(core_split STATIC core/s.cpp)
add_library(core STATIC core/c.cpp)
target_link_libraries(core PUBLIC core_split)
add_library(menus STATIC menus/m.cpp)
target_link_libraries(menus PUBLIC core)
cockpit_layer_link(core core core_split)
cockpit_layer_link(menus menus)
CMAKE
printf 'int Split() { return 2; }\n' > "$calls/core/s.cpp"
printf 'int Lower() { return 1; }\n' > "$calls/core/c.cpp"
printf 'int Lower();\nint Upper() { return Lower(); }\n' > "$calls/menus/m.cpp"
cmake -S "$calls" -B "$calls/build" -G Ninja > "$tree/out" 2>&1 || { cat "$tree/out"; echo "FAIL: the call project does not configure"; exit 1; }
cmake --build "$calls/build" > "$tree/out" 2>&1 || { cat "$tree/out"; echo "FAIL: a downward call does not link"; exit 1; }
printf 'int Upper();\nint Lower() { return 1; }\nint Probe() { return Upper(); }\n' > "$calls/core/c.cpp"
if cmake --build "$calls/build" > "$tree/out" 2>&1; then cat "$tree/out"; echo "FAIL: an upward call links"; exit 1; fi
grep -q "layer_link_core" "$tree/out" && grep -q "undefined reference to .Upper()" "$tree/out" ||
  { cat "$tree/out"; echo "FAIL: the upward call is not the link failure of its folder"; exit 1; }

printf 'int Lower() { return 1; }\n' > "$calls/core/c.cpp"
cmake --build "$calls/build" > "$tree/out" 2>&1 || { cat "$tree/out"; echo "FAIL: the project without upward calls does not link"; exit 1; }
printf 'int Upper();\nint Split() { return 2; }\nint SplitProbe() { return Upper(); }\n' > "$calls/core/s.cpp"
if cmake --build "$calls/build" > "$tree/out" 2>&1; then
  cat "$tree/out"; echo "FAIL: an upward call from the split-out library links"; exit 1
fi
grep -q "layer_link_core" "$tree/out" && grep -q "undefined reference to .Upper()" "$tree/out" ||
  { cat "$tree/out"; echo "FAIL: the split-out library's upward call is not the link failure of its folder"; exit 1; }
echo "PASS"
