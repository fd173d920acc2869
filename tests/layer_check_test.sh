#!/usr/bin/env bash
# The layer check over a small tree of its own: a downward include passes, an
# upward one and a records header that reaches past the services fail, each
# named by file and line; a declaration in a header whose only definition lies
# in a folder above it fails, named by file, line and name; then over the real
# source tree, which must pass.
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

# Declarations: a header of a lower folder that declares what only a folder
# above it defines fails, named by file, line and name; what the plain code
# style declares elsewhere (overloads by their parameters, inline functions,
# templates, members and static members, namespaces, hook variables, internal
# definitions of the same name above) passes.
decl="$tree/decl"
mkdir -p "$decl/cmake" "$decl/engine" "$decl/menus"
printf 'engine\nmenus\n' > "$decl/cmake/layers.txt"
cat > "$decl/engine/e.h" <<'H'
#pragma once
#include <cstdint>
int Sum(int a);
int Sum(int a, int b);
inline int Twice(int v) { return 2 * v; }
template <typename T> T Half(T v);
struct Pager {
    static int count;
    void Draw();
};
namespace calc {
int Scale(int v);
}
extern void (*G_drawHook)(int32_t page);
extern const char* const G_names[3];
void Local();
H
cat > "$decl/engine/e.cpp" <<'C'
#include "engine/e.h"
int Sum(int a) { return a; }
int Sum(int a, int b) { return a + b; }
int calc::Scale(int v) { return v; }
void (*G_drawHook)(int32_t page) = nullptr;
const char* const G_names[3] = {"A", "B", "C"};
C
cat > "$decl/menus/m.cpp" <<'C'
#include "engine/e.h"
template <typename T> T Half(T v) { return v / 2; }
int Pager::count = 0;
void Pager::Draw() {}
int Scale(int v) { return v + 1; }
static void Local() {}
namespace {
int Twice(int v) { return v; }
}
C
"$check" "$decl" > "$tree/out" || { cat "$tree/out"; echo "FAIL: declarations defined in their folder fail"; exit 1; }

printf 'void Draw();\nextern int G_page;\n' >> "$decl/engine/e.h"
printf 'int Sum(int a, int b) { return a + b; }\n' > "$decl/engine/e.cpp"
printf 'void Draw() {}\nint G_page = 0;\nint Sum(int a) { return a; }\n' >> "$decl/menus/m.cpp"
if "$check" "$decl" > "$tree/out"; then cat "$tree/out"; echo "FAIL: declarations defined above their header pass"; exit 1; fi
for want in 'engine/e.h:3: Sum is declared in engine/ and defined only in menus/, above it' \
            'engine/e.h:17: Draw is declared in engine/ and defined only in menus/, above it' \
            'engine/e.h:18: G_page is declared in engine/ and defined only in menus/, above it'; do
  grep -qxF "$want" "$tree/out" || { cat "$tree/out"; echo "FAIL: not named: $want"; exit 1; }
done
[ "$(grep -c ' is declared in ' "$tree/out")" -eq 3 ] ||
  { cat "$tree/out"; echo "FAIL: more than the three declarations named"; exit 1; }

"$check" "$1" || { echo "FAIL: the source tree has upward includes or declarations below their definitions"; exit 1; }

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
